#include "picture_file.hpp"

#include <plplot.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "error_stop.hpp"

namespace {

// What the PLplot exit handler needs; PLplot calls it with no context of ours.
std::string g_temporary;
std::string g_path;

int plplot_failed(const char* message) {
    if (!g_temporary.empty()) std::remove(g_temporary.c_str());
    std::fprintf(stderr, "terlplot: cannot draw the picture \"%s\": %s\n", g_path.c_str(), message);
    std::fflush(stderr);
    std::_Exit(2);
}

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

PictureFile::PictureFile(std::string path) : path_(std::move(path)) {
    namespace fs = std::filesystem;
    const std::string extension = lower(fs::path(path_).extension().string());
    if (extension == ".svg") device_ = "svg";
    else if (extension == ".png") device_ = "pngcairo";
    else if (extension == ".pdf") device_ = "pdfcairo";
    else
        error_stop("cannot write the picture \"" + path_ + "\": its name must end in .svg, .png or .pdf",
                   StopStatus::InputOutput);
    std::error_code ec;
    if (fs::is_directory(path_, ec))
        error_stop("cannot write the picture \"" + path_ + "\": it is a folder", StopStatus::InputOutput);
    fs::path folder = fs::path(path_).parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / (".terlplot-XXXXXX" + extension)).string();
    const int fd = mkstemps(pattern.data(), int(extension.size()));
    if (fd < 0)
        error_stop("cannot write the picture \"" + path_ + "\": " + std::strerror(errno),
                   StopStatus::InputOutput);
    close(fd);
    temporary_ = pattern;
}

PictureFile::~PictureFile() {
    if (!committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
}

void PictureFile::commit() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(temporary_, ec);
    if (ec || size == 0)
        error_stop("cannot write the picture \"" + path_ + "\": nothing was drawn into it",
                   StopStatus::InputOutput);
    // mkstemps made the file private; a picture is as readable as any file the user makes.
    const mode_t mask = umask(0);
    umask(mask);
    std::filesystem::permissions(temporary_, std::filesystem::perms(0666 & ~mask), ec);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        error_stop("cannot write the picture \"" + path_ + "\": " + std::strerror(errno),
                   StopStatus::InputOutput);
    committed_ = true;
}

void begin_plot(const PictureFile& file, int width, int height) {
    g_temporary = file.temporary();
    g_path = file.path();
    plsexit(plplot_failed);
    plsdev(file.device().c_str());
    plsfnam(file.temporary().c_str());
    plspage(0.0, 0.0, width, height, 0, 0);
    plscolbg(255, 255, 255);
    plinit();
}

void end_plot() {
    plend1();
    g_temporary.clear();
}

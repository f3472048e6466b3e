#include "picture_file.hpp"

#include <plplot.h>
#include <stdio.h>  // fopencookie
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "error_stop.hpp"

using namespace terl::classic;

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

ssize_t write_bytes(void* cookie, const char* data, std::size_t size) {
    auto& bytes = *static_cast<PictureBytes*>(cookie);
    if (bytes.error != 0) return 0;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(bytes.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bytes.error = n < 0 ? errno : ENOSPC;
            return 0;  // the stream marks itself failed
        }
        done += std::size_t(n);
        bytes.written += std::size_t(n);
    }
    return ssize_t(size);
}

int close_bytes(void* cookie) {
    static_cast<PictureBytes*>(cookie)->closed = true;  // the descriptor stays with the AtomicFile
    return 0;
}

// The last bytes of the file at fd, at most `count`.
std::string tail_of(int fd, std::size_t size, std::size_t count) {
    const std::size_t n = std::min(size, count);
    std::string tail(n, '\0');
    if (::pread(fd, tail.data(), n, off_t(size - n)) != ssize_t(n)) return {};
    return tail;
}

// Whether the file ends as a complete picture of its device does: an SVG with its closing
// tag, a PNG with its IEND chunk, a PDF with its end-of-file marker.
bool ends_whole(const std::string& device, int fd, std::size_t size) {
    std::string tail = tail_of(fd, size, 64);
    if (device == "pngcairo") return tail.size() >= 12 && tail.compare(tail.size() - 12, 12, "\0\0\0\0IEND\xae\x42\x60\x82", 12) == 0;
    while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back()))) tail.pop_back();
    const std::string_view end = device == "svg" ? "</svg>" : "%%EOF";
    return tail.size() >= end.size() && tail.compare(tail.size() - end.size(), end.size(), end) == 0;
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
    if (const std::error_code open_error = file_.open(path_))
        error_stop("cannot write the picture \"" + path_ + "\": " + open_error.message(), StopStatus::InputOutput);
    bytes_.fd = file_.descriptor();
    stream_ = fopencookie(&bytes_, "w", cookie_io_functions_t{nullptr, write_bytes, nullptr, close_bytes});
    if (stream_ == nullptr)
        error_stop("cannot write the picture \"" + path_ + "\": " + std::strerror(errno), StopStatus::InputOutput);
}

PictureFile::~PictureFile() {
    if (stream_ != nullptr && !bytes_.closed) std::fclose(stream_);
}

void PictureFile::commit() {
    // PLplot closes its stream at the end; should it not, what it left buffered goes now.
    if (!bytes_.closed) {
        std::fclose(stream_);
        bytes_.closed = true;
    }
    const auto fail = [&](const std::string& why) {
        file_.discard();
        error_stop("cannot write the picture \"" + path_ + "\": " + why, StopStatus::InputOutput);
    };
    if (bytes_.error != 0) fail(std::strerror(bytes_.error));
    if (bytes_.written == 0) fail("nothing was drawn into it");
    if (file_.writes_directly()) {  // a device or a pipe: nothing to read back
        if (const std::error_code ec = file_.commit()) fail(ec.message());
        return;
    }
    struct stat st {};
    if (::fstat(bytes_.fd, &st) != 0) fail(std::strerror(errno));
    if (std::size_t(st.st_size) != bytes_.written || !ends_whole(device_, bytes_.fd, bytes_.written))
        fail("the picture came out incomplete");
    if (const std::error_code ec = file_.commit()) fail(ec.message());
}

void begin_plot(const PictureFile& file, int width, int height) {
    g_temporary = file.temporary();
    g_path = file.path();
    plsexit(plplot_failed);
    plsdev(file.device().c_str());
    plsfile(file.stream());
    plspage(0.0, 0.0, width, height, 0, 0);
    plscolbg(255, 255, 255);
    plinit();
}

void end_plot() {
    plend1();
    g_temporary.clear();
}

#include "atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::error_code last_error() { return {errno, std::generic_category()}; }

// A symbolic link is followed, so that the link stays and the file it names is replaced.
fs::path written_path(const std::string& path) {
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) return resolved;
    }
    return path;
}

// The folder's entry for the renamed file reaches the disk too; a folder that cannot be
// opened or synced (some file systems refuse) is no reason to fail a complete write.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

std::error_code AtomicFile::open(const std::string& path) {
    discard();
    const fs::path target = written_path(path);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) return std::make_error_code(std::errc::is_a_directory);
        mode_ = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0666 & ~mask;
    }
    const fs::path folder = target.parent_path();
    std::string name = target.filename().string();
    name.insert(0, 1, '.');  // hidden while it is being written
    name += ".XXXXXX";
    std::string pattern = (folder / name).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return last_error();
    temporary_ = pattern;
    target_ = target.string();
    return {};
}

std::FILE* AtomicFile::stream() {
    if (stream_ == nullptr && fd_ >= 0) stream_ = ::fdopen(fd_, "wb");
    return stream_;
}

std::error_code AtomicFile::commit() {
    if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    std::error_code ec;
    if (stream_ != nullptr && (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)) ec = last_error();
    // mkstemp makes the file private; the new file is as readable as the old one.
    if (!ec && ::fchmod(fd_, mode_) != 0) ec = last_error();
    if (!ec && ::fsync(fd_) != 0) ec = last_error();
    const int closed = stream_ != nullptr ? std::fclose(stream_) : ::close(fd_);
    if (!ec && closed != 0) ec = last_error();
    stream_ = nullptr;
    fd_ = -1;
    if (!ec && std::rename(temporary_.c_str(), target_.c_str()) != 0) ec = last_error();
    if (ec) {
        if (ec.value() == 0) ec = std::make_error_code(std::errc::io_error);
        ::unlink(temporary_.c_str());
    } else {
        sync_folder(fs::path(target_).parent_path());
    }
    temporary_.clear();
    return ec;
}

void AtomicFile::discard() {
    if (stream_ != nullptr) std::fclose(stream_);
    else if (fd_ >= 0) ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

std::error_code write_whole_file(const std::string& path, const std::string& text) {
    AtomicFile file;
    if (std::error_code ec = file.open(path)) return ec;
    std::FILE* out = file.stream();
    if (out == nullptr) return last_error();
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
        const std::error_code ec = last_error();
        file.discard();
        return ec.value() != 0 ? ec : std::make_error_code(std::errc::io_error);
    }
    return file.commit();
}

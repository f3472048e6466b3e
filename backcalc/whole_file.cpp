/*
 * Replaces a file's content in one rename, so whoever opens the path finds the old text or the
 * new, and a failure before the rename leaves the old one.
 */
#include "whole_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string write_whole_file(const std::string& path, const std::string& text) {
    // A device or pipe (/dev/null, /dev/stdout) cannot be replaced: written directly.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return std::strerror(errno);
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (std::fclose(f) != 0 || !ok) return std::strerror(errno);
        return {};
    }
    const std::size_t slash = path.rfind('/');
    // The same folder, because rename cannot cross file systems.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temporary = (slash == std::string::npos ? std::string() : folder) + ".terlback-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return std::strerror(errno);
    // The mask can only be read by setting it, so it is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    // mkstemp gives access to the owner alone; a mask of 022 makes this 0644.
    fchmod(fd, 0666 & ~mask);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Kept before the clean-up calls, which may change errno.
            const std::string reason = std::strerror(errno);
            close(fd);
            unlink(temporary.c_str());
            return reason;
        }
        written += std::size_t(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        unlink(temporary.c_str());
        return reason;
    }
    return {};
}

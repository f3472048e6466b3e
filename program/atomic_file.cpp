#include "atomic_file.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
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

// The open temporary files, as a signal handler may read them: fixed storage, set up before
// a slot is marked in use.
struct Slot {
    std::atomic<bool> used{false};
    std::atomic<long> keep{-1};  // bytes to put in place on a signal; -1: remove
    int fd = -1;
    char temporary[4096] = {};
    char target[4096] = {};
};
constexpr int kSlots = 8;
Slot g_slots[kSlots];

int take_slot(int fd, const std::string& temporary, const std::string& target) {
    if (temporary.size() >= sizeof Slot::temporary || target.size() >= sizeof Slot::target) return -1;
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = g_slots[i];
        if (s.used.load()) continue;
        s.fd = fd;
        s.keep.store(-1);
        std::memcpy(s.temporary, temporary.c_str(), temporary.size() + 1);
        std::memcpy(s.target, target.c_str(), target.size() + 1);
        s.used.store(true);
        return i;
    }
    return -1;
}

void end_writes(int signal) {
    for (Slot& s : g_slots) {
        if (!s.used.load()) continue;
        const long keep = s.keep.load();
        if (keep > 0) {
            (void)::ftruncate(s.fd, keep);  // a record cut short by the signal goes
            if (::rename(s.temporary, s.target) == 0) continue;
        }
        ::unlink(s.temporary);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void end_writes_on_signal() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = end_writes;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::keep_on_signal(long length) {
    if (slot_ >= 0) g_slots[slot_].keep.store(length);
}

std::error_code AtomicFile::open(const std::string& path) {
    discard();
    const fs::path target = written_path(path);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) return std::make_error_code(std::errc::is_a_directory);
        if (!S_ISREG(old.st_mode)) {
            // Never replaced by a file of ours: a device or a pipe takes the bytes as they come.
            fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) return last_error();
            direct_ = true;
            return {};
        }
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
    // No signal between making the file and noting it for the signal handler.
    sigset_t ending;
    sigset_t before;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &before);
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    const std::error_code ec = fd_ < 0 ? last_error() : std::error_code();
    if (fd_ >= 0) {
        temporary_ = pattern;
        target_ = target.string();
        slot_ = take_slot(fd_, temporary_, target_);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return ec;
}

std::FILE* AtomicFile::stream() {
    if (stream_ == nullptr && fd_ >= 0) stream_ = ::fdopen(fd_, "wb");
    return stream_;
}

std::error_code AtomicFile::commit() {
    if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    std::error_code ec;
    if (stream_ != nullptr && (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)) ec = last_error();
    if (direct_) {
        const int closed = stream_ != nullptr ? std::fclose(stream_) : ::close(fd_);
        if (!ec && closed != 0) ec = last_error();
        stream_ = nullptr;
        fd_ = -1;
        direct_ = false;
        if (ec && ec.value() == 0) ec = std::make_error_code(std::errc::io_error);
        return ec;
    }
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
    release_slot();
    temporary_.clear();
    return ec;
}

void AtomicFile::release_slot() {
    if (slot_ >= 0) g_slots[slot_].used.store(false);
    slot_ = -1;
}

void AtomicFile::discard() {
    if (stream_ != nullptr) std::fclose(stream_);
    else if (fd_ >= 0) ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    direct_ = false;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    release_slot();  // only now: a signal before this still finds the file to remove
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

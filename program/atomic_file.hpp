#pragma once
// A file written whole or not at all. Everything goes to a temporary file in the target's own
// folder; commit() flushes it to the disk and renames it over the target, so that a reader
// sees either the old file or the complete new one. A failure anywhere removes the temporary
// file and leaves the old file exactly as it was. Errors are returned, for the caller to word
// with the name the user gave.

#include <cstdio>
#include <string>
#include <system_error>

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // discards the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside `path` (beside the file a symbolic link points to, so
    // that the link stays). The new file gets the old file's permissions, or those of any
    // newly created file (0666 less the umask) when there is none.
    [[nodiscard]] std::error_code open(const std::string& path);

    // A target that exists but is no regular file (a device such as /dev/null, a pipe) cannot
    // be replaced: it is written directly, and commit() only closes it with its errors checked.
    bool writes_directly() const { return direct_; }

    // The temporary file as a stream (opened on first use) and as a descriptor.
    std::FILE* stream();
    int descriptor() const { return fd_; }
    const std::string& temporary() const { return temporary_; }
    bool is_open() const { return fd_ >= 0; }

    // Flushes, writes through to the disk, closes with its errors checked and renames the
    // temporary file over the target. On failure the temporary file is removed.
    [[nodiscard]] std::error_code commit();

    // Closes and removes the temporary file; the target is not touched.
    void discard();

    // Should a signal end the program (see end_writes_on_signal), the first `length` bytes of
    // the temporary file replace the target instead of being thrown away.
    void keep_on_signal(long length);

private:
    void release_slot();

    int slot_ = -1;  // in the table a signal handler reads
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool direct_ = false;
    std::FILE* stream_ = nullptr;
    unsigned mode_ = 0;
};

// Writes `text` as the whole content of `path` through an AtomicFile.
[[nodiscard]] std::error_code write_whole_file(const std::string& path, const std::string& text);

// From now on, SIGINT, SIGTERM and SIGHUP (where not ignored) first remove the temporary
// files of the AtomicFiles still open, or put in place what keep_on_signal asked for, then end
// the program as the signal would have. For programs; a library leaves signals to its host.
void end_writes_on_signal();

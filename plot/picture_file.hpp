#pragma once
// A picture file written whole or not at all: PLplot draws into a temporary file in the same
// folder, which replaces the named file only once the picture is complete and on the disk.

#include <cstddef>
#include <cstdio>
#include <string>

#include "atomic_file.hpp"

// What reached the temporary file. PLplot and cairo do not report a failed write, so every
// byte passes through here on its way to the file.
struct PictureBytes {
    int fd = -1;
    std::size_t written = 0;
    int error = 0;        // errno of the first failed write, 0 if none
    bool closed = false;  // the stream was closed (PLplot closes it at the end)
};

class PictureFile {
public:
    // Chooses the PLplot device from the extension (.svg, .png, .pdf) and creates the
    // temporary file. Stops (ErrorStopped, status 2) naming `path` when the extension is not
    // one of these or the folder cannot be written.
    explicit PictureFile(std::string path);
    ~PictureFile();  // removes the temporary file unless committed
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& device() const { return device_; }
    const std::string& temporary() const { return file_.temporary(); }

    // The stream PLplot writes the picture to.
    std::FILE* stream() const { return stream_; }

    // Checks that every byte reached the temporary file and that the picture ends as its
    // format ends, then renames it over the path. Stops naming the path on failure, leaving
    // an old picture of that name as it was.
    void commit();

private:
    std::string path_;
    std::string device_;
    AtomicFile file_;
    PictureBytes bytes_;
    std::FILE* stream_ = nullptr;
};

// Starts a PLplot stream on the picture's temporary file, `width` x `height` points, white
// background. A fatal PLplot error removes the temporary file and ends the program with a
// message naming the picture.
void begin_plot(const PictureFile& file, int width, int height);

// Ends the stream (writes and closes the temporary file).
void end_plot();

#pragma once
// A picture file written whole or not at all: PLplot draws into a temporary file in the same
// folder, which replaces the named file only once the picture is complete.

#include <string>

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
    const std::string& temporary() const { return temporary_; }

    // Renames the finished temporary file to the path. Stops naming the path on failure.
    void commit();

private:
    std::string path_;
    std::string device_;
    std::string temporary_;
    bool committed_ = false;
};

// Starts a PLplot stream on the picture's temporary file, `width` x `height` points, white
// background. A fatal PLplot error removes the temporary file and ends the program with a
// message naming the picture.
void begin_plot(const PictureFile& file, int width, int height);

// Ends the stream (writes and closes the temporary file).
void end_plot();

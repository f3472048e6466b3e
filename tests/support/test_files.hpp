#pragma once
// What tests do with files: read or write a whole file, a temporary file or folder, and one
// run of a program in a folder with its console and standard error caught in files.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace terl_test {

namespace fs = std::filesystem;

// Whole contents of a file ("" when it cannot be read).
inline std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes `text` as the whole file; false when it could not be written.
inline bool write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return bool(out);
}

// An unnamed temporary file holding `text`, positioned at its start.
inline std::FILE* temporary_file(const std::string& text) {
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

// A fresh folder under the system's temporary directory, removed with everything in it (made
// writable again first, for tests that take the permission away).
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "terl-test") {
        std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
            if (entry.is_directory(ignored))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

private:
    fs::path path_;
};

// The exit status of a std::system() result; -1 when the command did not exit normally (for
// example on a signal).
inline int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// The shell command that runs `program` with `arguments` (shell words) in `folder`, with no
// input and its output and errors in the files `console` and `errors`. `prefix` goes before
// the program (variables, or a command that wraps it).
inline std::string command_in(const fs::path& folder, const std::string& program,
                              const std::string& arguments, const std::string& console,
                              const std::string& errors, const std::string& prefix = "") {
    return "cd '" + folder.string() + "' && " + prefix + " '" + program + "' " + arguments + " > '" +
           console + "' 2> '" + errors + "' < /dev/null";
}

// Runs a shell command and gives its exit status as exit_status() does.
inline int run_command(const std::string& command) { return exit_status(std::system(command.c_str())); }

}  // namespace terl_test

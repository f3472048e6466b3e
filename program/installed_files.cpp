/*
 * Locates installed files from the running program's own path and builds the advice messages that
 * quote them.
 */
#include "installed_files.hpp"

#include <string>
#include <system_error>

namespace fs = std::filesystem;

fs::path installed_file(const fs::path& relative) {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        // Two parents up drops the program's name and its folder: /opt/t/bin/x looks in
        // /opt/t/share/terl.
        const fs::path beside = program.parent_path().parent_path() / "share/terl" / relative;
        if (fs::exists(beside, error)) return beside;
    }
    return fs::path(TERL_INSTALL_DATADIR) / "terl" / relative;
}

std::string deck_advice() {
    return "fill it in with dazuvav or an editor (" + installed_file("examples").string() +
           " holds three decks)";
}

std::string gauss_advice() {
    return "copy " + installed_file("gauss.qua").string() + " here";
}

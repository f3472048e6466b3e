#include "result_files.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "atomic_file.hpp"
#include "error_stop.hpp"
#include "terl/case_io.hpp"

using namespace terl::classic;

namespace {

// Whole or not at all: a failed write leaves an old file of that name as it was.
void write_text_file(const std::string& file, const std::string& text) {
    if (const std::error_code ec = write_whole_file(file, text))
        error_stop("cannot write file \"" + file + "\": " + ec.message(),
                   StopStatus::InputOutput);
}

}  // namespace

void write_result_files(const std::vector<terl::PointResult>& results, const std::string& json_file,
                        const std::string& csv_file) {
    if (!json_file.empty()) write_text_file(json_file, terl::results_json(results));
    if (!csv_file.empty()) write_text_file(csv_file, terl::results_csv(results));
}

std::string read_text_file(const std::string& file) {
    // A folder opens for reading on some systems and then reads as nothing at all.
    std::error_code not_there;
    if (std::filesystem::is_directory(file, not_there))
        error_stop("cannot read file \"" + file + "\": it is a folder", StopStatus::InputOutput);
    std::ifstream in(file, std::ios::binary);
    if (!in) error_stop("cannot open file \"" + file + "\"", StopStatus::InputOutput);
    // Bounded, so that a device or pipe that never ends (/dev/zero) is refused instead of
    // filling the memory.
    std::string text;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, std::size_t(in.gcount()));
        if (text.size() > kLargestInputFile)
            error_stop("cannot read file \"" + file + "\": it is larger than " +
                           std::to_string(kLargestInputFile >> 20) + " MiB",
                       StopStatus::InputOutput);
    }
    if (in.bad()) error_stop("cannot read file \"" + file + "\"", StopStatus::InputOutput);
    return text;
}

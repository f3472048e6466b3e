/*
 * Writes the results as JSON, CSV or both, and reads a whole file into a string. Failures to open
 * or write end in error_stop with the InputOutput status.
 */
#include "result_files.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "atomic_file.hpp"
#include "error_stop.hpp"
#include "terl/case_io.hpp"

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
    // An empty name skips that format. The JSON file goes first, so it is already in place if the
    // CSV file then fails.
    if (!json_file.empty()) write_text_file(json_file, terl::results_json(results));
    if (!csv_file.empty()) write_text_file(csv_file, terl::results_csv(results));
}

std::string read_text_file(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) error_stop("cannot open file \"" + file + "\"", StopStatus::InputOutput);
    std::ostringstream text;
    // An empty file sets the fail bit of text, not of in, and still gives an empty string.
    text << in.rdbuf();
    if (in.bad()) error_stop("cannot read file \"" + file + "\"", StopStatus::InputOutput);
    return text.str();
}

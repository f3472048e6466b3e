#include "result_files.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "error_stop.hpp"
#include "terl/case_io.hpp"

namespace {

void write_text_file(const std::string& file, const std::string& text) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) error_stop("cannot open file \"" + file + "\" for writing", StopStatus::InputOutput);
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written)
        error_stop("cannot write file \"" + file + "\"", StopStatus::InputOutput);
}

}  // namespace

void write_result_files(const std::vector<terl::PointResult>& results, const std::string& json_file,
                        const std::string& csv_file) {
    if (!json_file.empty()) write_text_file(json_file, terl::results_json(results));
    if (!csv_file.empty()) write_text_file(csv_file, terl::results_csv(results));
}

std::string read_text_file(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) error_stop("cannot open file \"" + file + "\"", StopStatus::InputOutput);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) error_stop("cannot read file \"" + file + "\"", StopStatus::InputOutput);
    return text.str();
}

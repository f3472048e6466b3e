#pragma once
// Writing the accurate results to the files the options name, and reading a case file.

#include <cstddef>
#include <string>
#include <vector>

#include "terl/engine.hpp"

// Writes results as JSON and/or CSV to the named files (an empty name writes nothing); stops
// with an input/output error naming the file when it cannot be written.
void write_result_files(const std::vector<terl::PointResult>& results, const std::string& json_file,
                        const std::string& csv_file);

// Cases of a hundred thousand points take a few megabytes; far beyond that is no case.
inline constexpr std::size_t kLargestInputFile = std::size_t(256) << 20;

// The whole text of a file; stops with an input/output error naming it when it cannot be read,
// is a folder or is larger than kLargestInputFile.
std::string read_text_file(const std::string& file);

#pragma once
// The files a run is asked to read and write, checked before any work: an output never
// replaces an input or another output of the same run.

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

// A file as the user named it, and where it came from for messages ("--json", "the deck").
struct NamedFile {
    std::string path;
    std::string role;
};

// Stops (status 2) when an option of `options` was given an empty file name.
void refuse_empty_names(const CLI::App& app, const std::vector<std::string>& options);

// Stops (status 2) naming both when an output is the same file as an input or as another
// output: the same path, a link to it, or the same file under another name. Empty paths are
// not files and are skipped.
void refuse_clobbering(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

// Whether two paths name the same file, existing or not.
bool same_file(const std::string& a, const std::string& b);

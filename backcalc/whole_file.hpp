#pragma once
// A file written whole or not at all: the text goes to a temporary file in the target's folder,
// is flushed to the disk and renamed over the target. Returns an empty string, or the reason.

#include <string>

std::string write_whole_file(const std::string& path, const std::string& text);

#pragma once
// Small helpers for tests that read or write whole files.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Whole contents of a file ("" when it cannot be read).
inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// An unnamed temporary file holding `text`, positioned at its start.
inline std::FILE* temporary_file(const std::string& text) {
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

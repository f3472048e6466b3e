#pragma once
// An input unit reading text held in memory: a deck or a quadrature table given as text
// (the library, the Python module) is read by the same readers as the files.

#include <string>

#include "free_format_reader.hpp"

namespace terl::classic {

// Logical unit `unit` named `name`, so that messages name it as they name the file; closed
// with the object. An empty text reads as an empty file. Stops with an input/output error when
// the text cannot be opened as a file.
class TextUnit {
public:
    TextUnit(const std::string& text, int unit, const char* name);
    ~TextUnit();
    TextUnit(const TextUnit&) = delete;
    TextUnit& operator=(const TextUnit&) = delete;
    InputUnit& unit() { return unit_; }

private:
    std::string text_;  // fmemopen reads it in place
    InputUnit unit_;
};

}  // namespace terl::classic

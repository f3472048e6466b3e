#include "text_unit.hpp"

#include <stdio.h>  // fmemopen

#include <cstdio>

#include "error_stop.hpp"

namespace terl::classic {

TextUnit::TextUnit(const std::string& text, int unit, const char* name) : text_(text) {
    unit_.unit = unit;
    unit_.name = name;
    // fmemopen may refuse a zero-length buffer; an empty temporary file reads the same.
    unit_.file = text_.empty() ? std::tmpfile() : fmemopen(text_.data(), text_.size(), "r");
    if (unit_.file == nullptr)
        error_stop(std::string("cannot read the text of ") + name, StopStatus::InputOutput);
}

TextUnit::~TextUnit() { std::fclose(unit_.file); }

}  // namespace terl::classic

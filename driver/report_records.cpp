#include "report_records.hpp"

#include "field_format.hpp"

namespace terl::classic {

namespace {

constexpr int kValuesPerLine = 6;

// "  label" padded with blanks so that the first value starts in column first_column.
std::string label_up_to(const char* label, int first_column) {
    std::string text = std::string("  ") + label;
    text.resize(static_cast<std::size_t>(first_column - 1), ' ');
    return text;
}

// A labelled list of fields: up to six on the label's line, the rest on continuation lines
// from column 1. A list with no fields is the label alone.
void append_list(const char* label, int first_column, const std::vector<std::string>& fields,
                 std::vector<std::string>& records) {
    if (fields.empty()) {
        records.push_back(std::string("  ") + label);
        return;
    }
    std::string line = label_up_to(label, first_column);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0 && i % kValuesPerLine == 0) {
            records.push_back(line);
            line.clear();
        }
        line += fields[i];
    }
    records.push_back(line);
}

std::vector<std::string> fixed_fields(const LayerTable& table, int last, int width) {
    std::vector<std::string> fields;
    for (int i = 1; i <= last; ++i) fields.push_back(format_fixed(table(i), width, 2));
    return fields;
}

// Places text so that it starts in column `column` of line (columns from 1).
void put_at(std::string& line, int column, const char* text) {
    const std::string item(text);
    const std::size_t start = static_cast<std::size_t>(column - 1);
    if (line.size() < start + item.size()) line.resize(start + item.size(), ' ');
    line.replace(start, item.size(), item);
}

}  // namespace

std::vector<std::string> echo_records(const int& NL, const LayerTable& E, const LayerTable& PR,
                                      const LayerTable& H, const float& LOAD, const float& Q) {
    std::vector<std::string> records;
    records.push_back(label_up_to("No. of layers", 30) + format_integer(NL, 3));
    append_list("E values (MPa)", 25, fixed_fields(E, NL, 8), records);
    append_list("Mu values", 29, fixed_fields(PR, NL, 4), records);
    append_list("thicknesses (mm)", 25, fixed_fields(H, NL - 1, 8), records);
    records.push_back(label_up_to("single wheel load (N)", 25) + format_fixed(LOAD, 8, 2));
    records.push_back(label_up_to("tyre pressure (MPa)", 25) + format_fixed(Q, 8, 2));
    return records;
}

// Free-format records that start with text begin with one blank before it.
std::string single_wheel_record() { return std::string(" ") + " Single Wheel"; }

std::string dual_wheel_record() { return std::string(" ") + " Dual  Wheel"; }

std::string heading_record() {
    std::string line;
    put_at(line, 5, "Z");
    put_at(line, 14, "R");
    put_at(line, 21, "SigmaZ");
    put_at(line, 33, "SigmaT");
    put_at(line, 44, "SigmaR");
    put_at(line, 55, "TaoRZ");
    put_at(line, 66, "DispZ");
    put_at(line, 77, "epZ");
    put_at(line, 88, "epT");
    put_at(line, 99, "epR");
    return line;
}

std::string result_record(const ResultTable& RES, const int& row, const int& kind) {
    std::string line = format_fixed(RES(row, 1), 8, 2);
    if (kind == 2) {
        line += 'L';
        line += format_fixed(RES(row, 2), 7, 2);
    } else {
        line += format_fixed(RES(row, 2), 8, 2);
    }
    for (int column = 3; column <= kResultColumns; ++column) line += format_exponent(RES(row, column));
    return line;
}

std::string progress_record(const float& Z, const float& R) {
    return " Z=" + format_free_real(Z) + "  Rad=" + format_free_real(R);
}

}  // namespace terl::classic

#pragma once
// One run of the built analysis program in a fresh temporary folder, and the reading of its
// report rows.

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_files.hpp"

namespace terl_test {

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Standard error without the line on the dual wheel's plain-sum TaoRZ, which runs of a dual
// deck with points between the wheels write: for tests about other messages.
inline std::string without_shear_note(const std::string& errors) {
    std::string kept;
    for (const std::string& line : lines_of(errors)) {
        if (line.rfind("terlfile: warning: TaoRZ of the dual wheel is the plain sum", 0) != 0)
            kept += line + "\n";
    }
    return kept;
}

// The program's working folder is run_dir(); console and standard error go beside it.
class ProgramRun {
public:
    ProgramRun() : root_("terl-run") { fs::create_directory(run_dir()); }

    fs::path root() const { return root_.path(); }
    fs::path run_dir() const { return root_ / "run"; }
    fs::path file(const char* name) const { return run_dir() / name; }

    // Runs the program and returns its exit status (-1 when it did not exit normally, for
    // example on a signal). `prefix` goes before the program on the command line (for
    // example a command that drops privileges); `program` is the program's path;
    // `console_to` replaces the console file beside the folder (for example /dev/full).
    int run(const std::string& prefix = "", const std::string& program = TERLFILE_PROGRAM,
            const std::string& console_to = "") const {
        return run_command(command_line("", prefix, program, console_to));
    }

    // The same with `arguments` (shell words) after the program.
    int run_with(const std::string& arguments, const std::string& prefix = "",
                 const std::string& program = TERLFILE_PROGRAM) const {
        return run_command(command_line(arguments, prefix, program));
    }

    // The shell command of such a run, with `arguments` (shell words) after the program.
    std::string command_line(const std::string& arguments, const std::string& prefix = "",
                             const std::string& program = TERLFILE_PROGRAM,
                             const std::string& console_to = "") const {
        const std::string console = console_to.empty() ? (root() / "console").string() : console_to;
        return command_in(run_dir(), program, arguments, console, (root() / "stderr").string(), prefix);
    }

    static int exit_status(int status) { return terl_test::exit_status(status); }
    std::string console() const { return file_text(root() / "console"); }
    std::string errors() const { return file_text(root() / "stderr"); }
    std::string other_errors() const { return without_shear_note(errors()); }
    std::string report() const { return file_text(file("TERLOMA.out")); }

private:
    TemporaryFolder root_;
};

// A result row of the report: depth, distance, whether it is the second evaluation of an
// interface point, and the eight responses with their field texts.
struct ReportRow {
    double Z = 0.0;
    double R = 0.0;
    bool second = false;
    double values[8] = {};
    std::string texts[8];
};

inline constexpr const char* kResponseNames[8] = {"SigmaZ", "SigmaT", "SigmaR", "TaoRZ",
                                                  "DispZ",  "epZ",    "epT",    "epR"};

// Reads one result row laid out as the report writes it (1-8 depth, 9-16 distance or "L" and
// the distance in 10-16, then eight 11-column fields). ok = false when the row is shorter
// or a field is not a plain number.
inline void parse_row(const std::string& line, ReportRow& row, bool& ok) {
    ok = false;
    if (line.size() != 104) return;
    try {
        row.Z = std::stod(line.substr(0, 8));
        row.second = line[8] == 'L';
        row.R = std::stod(row.second ? line.substr(9, 7) : line.substr(8, 8));
        for (int k = 0; k < 8; ++k) {
            row.texts[k] = line.substr(16 + 11 * k, 11);
            row.values[k] = std::stod(row.texts[k]);
            if (row.texts[k].find_first_not_of(" -0123456789.E+") != std::string::npos) return;
        }
    } catch (const std::exception&) {
        return;
    }
    ok = true;
}

// Half a unit of the last digit shown in an exponent 11.4 field ("-0.1234E-02": 0.5E-06);
// 0 for a field that shows zero, which only an exact zero does.
inline double half_unit(const std::string& field) {
    const std::size_t e = field.find('E');
    const int exponent = std::stoi(field.substr(e + 1));
    return std::stod(field.substr(0, e)) == 0.0 ? 0.0 : 0.5 * std::pow(10.0, exponent - 4);
}

}  // namespace terl_test

#pragma once
// The command-line options of terlfile. With none, terlfile is the classic program.

#include <string>

struct ProgramOptions {
    bool accurate = false;        // the deck's rows by the accurate engine
    std::string case_file;        // a JSON case instead of the deck
    std::string json_file;        // results as JSON
    std::string csv_file;         // results as CSV
    double tolerance = 1e-6;      // requested accuracy of the accurate engine
    unsigned threads = 0;         // 0: every core
};

// Parses argv. Prints help or version and exits 0 when asked; a bad option line stops with
// "terlfile: ..." on standard error and status 2.
ProgramOptions parse_options(int argc, char** argv);

// Runs terlfile with options (argc > 1): the case; or the deck, by the accurate engine
// (--accurate) or by classic_run, followed by the files --json and --csv ask for.
int run_with_options(int argc, char** argv, void (*classic_run)());

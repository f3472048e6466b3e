/*
 * Turns the command line into a ProgramOptions and picks one of three runs from it: a JSON case,
 * the deck with the accurate engine, or the classic program supplied by the caller as a function
 * pointer. Parsing finishes before any run starts, so a bad option stops the program before input
 * is read.
 */
#include "options.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "accurate_run.hpp"
#include "case_run.hpp"
#include "deck_results.hpp"
#include "error_stop.hpp"

namespace {
constexpr const char* kVersion = "terlfile 1.1 (classic algorithm; accurate engine with --accurate or --case)";
}

ProgramOptions parse_options(int argc, char** argv) {
    // Declared before the parser, which keeps references to its fields and writes them during
    // parse. Fields whose option is absent keep their defaults.
    ProgramOptions o;
    CLI::App app{
        "Layered elastic analysis of road pavements.\n"
        "With no option: the classic program (reads TERLOMA.in and gauss.qua, writes TERLOMA.out).",
        "terlfile"};
    app.set_version_flag("--version", kVersion);
    auto* accurate = app.add_flag("--accurate", o.accurate,
                                  "Compute the deck's rows with the accurate engine (double precision, "
                                  "requested accuracy); same report and console");
    auto* case_option = app.add_option("--case", o.case_file,
                                       "Read the general problem from CASE.json instead of the deck")
                            ->type_name("CASE.json");
    app.add_option("--json", o.json_file,
                   "Write the results as JSON to OUT.json (with a deck: its points by the accurate engine)")
        ->type_name("OUT.json");
    app.add_option("--csv", o.csv_file,
                   "Write the results as CSV to OUT.csv (with a deck: its points by the accurate engine)")
        ->type_name("OUT.csv");
    app.add_option("--tolerance", o.tolerance,
                   "Requested accuracy of the accurate engine, relative to each component's scale")
        ->check(CLI::Range(1e-10, 1e-2))
        ->capture_default_str();
    app.add_option("--threads", o.threads, "Worker threads (0: every core)")->capture_default_str();
    // Giving both options becomes a parse error, so the order of the branches in run_with_options
    // never has to settle a conflict.
    case_option->excludes(accurate);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        std::exit(0);
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", kVersion);
        std::exit(0);
    } catch (const CLI::ParseError& e) {
        error_stop(std::string(e.what()) + " (terlfile --help lists the options)",
                   StopStatus::InputOutput);
    }
    return o;
}

int run_with_options(int argc, char** argv, void (*classic_run)()) {
    const ProgramOptions o = parse_options(argc, argv);
    if (!o.case_file.empty()) {
        run_case(o);
    } else if (o.accurate) {
        run_accurate_deck(o);
    } else {
        // The classic report and console as they are; the files hold the engine's results,
        // the only ones with the full tensors and horizontal displacements.
        classic_run();
        // Comes after the classic run, so a deck that run refuses leaves no result files from this
        // call.
        write_deck_result_files(o);
    }
    return 0;
}

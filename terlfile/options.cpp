/*
 * Turns the command line into ProgramOptions and starts one of three runs: a case, the deck with
 * the accurate engine, or the classic program. Names of input and output files are checked against
 * each other before a run starts, so a clash stops the program while the files are still
 * untouched.
 */
#include "options.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "accurate_run.hpp"
#include "case_run.hpp"
#include "command_line.hpp"
#include "deck_results.hpp"
#include "driver_tables.hpp"
#include "error_stop.hpp"
#include "output_paths.hpp"
#include "terl/version.hpp"

using namespace terl::classic;

namespace {

constexpr const char* kVersion = "terlfile " TERL_VERSION_STRING " (classic algorithm; accurate engine with --accurate or --case)";

// What the run reads: the case, or the folder's deck and quadrature table.
std::vector<NamedFile> input_files(const ProgramOptions& o) {
    if (!o.case_file.empty()) return {{o.case_file, "--case"}};
    // Both files are listed for the accurate run too, although it does not read the quadrature
    // table, so --accurate --csv gauss.qua names an input as well.
    return {{kDeckFile, "the deck"}, {kGaussFile, "the quadrature table"}};
}

// What the run writes: the report (not with a case) and the files asked for.
std::vector<NamedFile> output_files(const ProgramOptions& o) {
    std::vector<NamedFile> outputs;
    if (o.case_file.empty()) outputs.push_back({kReportFile, "the report"});
    // An option that was not given is listed with an empty name, which refuse_clobbering has to
    // accept.
    outputs.push_back({o.json_file, "--json"});
    outputs.push_back({o.csv_file, "--csv"});
    return outputs;
}

}  // namespace

ProgramOptions parse_options(int argc, char** argv) {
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
    add_engine_options(app, o.tolerance, o.threads);
    // Each of the two selects a different run, so they cannot be combined and the order of the
    // tests in run_with_options hides neither.
    case_option->excludes(accurate);
    // The options were bound to the fields of o above and receive their values here, so the checks
    // on file names must come after this call.
    parse_command_line(app, argc, argv, "terlfile", kVersion);
    refuse_empty_names(app, {"--case", "--json", "--csv"});
    refuse_clobbering(input_files(o), output_files(o));
    // A folder is refused now rather than after a long evaluation. With the error code,
    // is_directory does not throw; a path that does not exist yet gives false and passes.
    for (const std::string* file : {&o.json_file, &o.csv_file}) {
        std::error_code ec;
        if (!file->empty() && std::filesystem::is_directory(*file, ec))
            error_stop("cannot write file \"" + *file + "\": it is a folder", StopStatus::InputOutput);
    }
    return o;
}

// Receives the classic program as a function and calls it only when neither --case nor --accurate
// is given. It returns 0 whenever the chosen run comes back.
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
        // Runs after the classic report is finished, since it opens and reads the same deck again.
        // The other two runs write their own result files.
        write_deck_result_files(o);
    }
    return 0;
}

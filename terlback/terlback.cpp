// terlback: layer moduli from falling-weight deflectometer basins, fitted drop by drop on the
// accurate engine. Reads a back case (--case) or an F25 file with a structure (--f25,
// --structure); writes a table on standard output and, when asked, JSON and CSV files.

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <string>

#include "atomic_file.hpp"
#include "error_stop.hpp"
#include "output_paths.hpp"
#include "progress_bar.hpp"
#include "result_files.hpp"
#include "terl/backcalc.hpp"
#include "terl/case_io.hpp"
#include "terl/version.hpp"

namespace {

const std::string kVersion = std::string("terlback ") + terl::kVersion + " (accurate engine)";

// Thrown to end the run: main prints the message on standard error and returns the status. Status
// 2 is used for missing input options, text that is not JSON and output files that cannot be
// written, 3 for values that are refused.
struct Stop {
    int status;
    std::string message;
};

// The library's errors in the user's words, with the file they came from.
template <class Read>
auto reading(const std::string& path, Read read) {
    // The handler for syntax errors stands before the general one, so text that is not JSON ends
    // with status 2 and its line and column, while other library errors end with status 3 and
    // their own wording.
    try {
        return read(read_text_file(path));
    } catch (const terl::CaseSyntaxError& e) {
        throw Stop{2, "file \"" + path + "\" is not JSON (line " + std::to_string(e.line()) + ", column " +
                          std::to_string(e.column()) + ")"};
    } catch (const terl::Error& e) {
        throw Stop{3, std::string(e.what()) + ", file \"" + path + "\""};
    }
}

void print_table(const std::vector<terl::BackResult>& results) {
    for (const auto& r : results) {
        std::printf("%s:", r.id.c_str());
        // The moduli are stored from 0 but shown from 1, top of the list first: E = {3000, 200}
        // prints " E1=3000 E2=200".
        for (std::size_t i = 0; i < r.E.size(); ++i) std::printf(" E%zu=%.6g", i + 1, r.E[i]);
        std::printf("  rms=%.3f%%%s\n", r.rms_percent, r.converged ? "" : "  (not converged)");
    }
}

// Goes from options to a complete back case, fits it, prints the table and writes the files asked
// for. Failures after parsing leave as exceptions for main to turn into a status; only a parse
// that ends the run returns its status directly.
int run(int argc, char** argv) {
    std::string case_file, f25_file, structure_file, json_file, csv_file;
    terl::BackOptions options;
    // Set before --threads is added, so that capture_default_str shows 1 as the default in the
    // help.
    options.threads = 1;
    CLI::App app{"Layer moduli from falling-weight deflectometer basins, fitted drop by drop on the "
                 "accurate engine.",
                 "terlback"};
    app.set_version_flag("--version", kVersion);
    auto* case_option = app.add_option("--case", case_file, "Back case: layers, plate, sensors and drops")
                            ->type_name("BACK.json");
    auto* f25_option = app.add_option("--f25", f25_file, "Deflection file: plate, sensors and every drop")
                           ->type_name("FILE.f25");
    auto* structure_option =
        app.add_option("--structure", structure_file, "The layers for --f25 (the \"layers\" of a back case)")
            ->type_name("STRUCTURE.json");
    app.add_option("--json", json_file, "Results as JSON")->type_name("OUT.json");
    app.add_option("--csv", csv_file, "Results as CSV")->type_name("OUT.csv");
    app.add_option("--threads", options.threads, "Drops fitted at once (0: one per core); results do not depend on it")
        ->capture_default_str()
        ->check(CLI::Range(0u, 1024u));
    app.add_option("--noise", options.noise, "Deflection noise per sensor for the 95 % intervals, micrometres")
        ->capture_default_str();
    // The three rules together also refuse --case with --structure, since --structure needs --f25
    // and --f25 cannot stand beside --case. Giving none of them passes the parser and is caught
    // further down.
    case_option->excludes(f25_option);
    f25_option->needs(structure_option);
    structure_option->needs(f25_option);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version requests also arrive here as exceptions; app.exit prints their text and
        // returns 0. Its various error codes are all folded into 2.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    // From here on an empty name means that the option was not given, so names typed as empty have
    // to be dealt with first.
    refuse_empty_names(app, {"--case", "--f25", "--structure", "--json", "--csv"});
    // Compares inputs with outputs before any of them is opened, so a result cannot replace the
    // data it comes from.
    refuse_clobbering({{case_file, "--case"}, {f25_file, "--f25"}, {structure_file, "--structure"}},
                                     {{json_file, "--json"}, {csv_file, "--csv"}});
    if (case_file.empty() && f25_file.empty()) throw Stop{2, "give --case BACK.json or --f25 FILE.f25 --structure STRUCTURE.json"};
    // The negated comparison also catches NaN, for which noise > 0 is false; isfinite then catches
    // infinity.
    if (!(options.noise > 0.0) || !std::isfinite(options.noise))
        throw Stop{3, "--noise = " + terl::number_text(options.noise) + " is outside noise > 0"};

    terl::BackCase c;
    if (!case_file.empty()) {
        c = reading(case_file, [](const std::string& text) { return terl::parse_back_case(text); });
    } else {
        // The structure file is a back case with its layers alone.
        c.layers = reading(structure_file, [](const std::string& text) { return terl::parse_back_structure(text); });
        const terl::F25File f25 = reading(f25_file, [](const std::string& text) { return terl::read_f25(text); });
        c.plate_radius = f25.plate_radius;
        c.sensors = f25.sensors;
        c.drops = f25.drops;
        try {
            // Layers and drops come from two files here, so the case can be checked as a whole
            // only once it is assembled. An error is reported under the name of the F25 file.
            terl::check_back_case(c);
        } catch (const terl::Error& e) {
            throw Stop{3, std::string(e.what()) + ", file \"" + f25_file + "\""};
        }
    }

    std::vector<terl::BackResult> results;
    try {
        // The bar lives only inside the try block, so it is destroyed before the table is printed
        // and, on an error, before the handler runs.
        ProgressBar bar;
        results = terl::backcalculate(c, options, [&](std::size_t done, std::size_t total) { bar.update(done, total); });
    } catch (const terl::Error& e) {
        throw Stop{3, e.what()};
    }
    // Printed before any file is written, so a failed write still leaves the fitted moduli on
    // standard output.
    print_table(results);
    if (!json_file.empty()) {
        // An error code converts to true when it holds an error. A failure here ends the run
        // before the CSV file is tried.
        if (const std::error_code failed = write_whole_file(json_file, terl::back_results_json(results)))
            throw Stop{2, "cannot write file \"" + json_file + "\": " + failed.message()};
    }
    if (!csv_file.empty()) {
        if (const std::error_code failed = write_whole_file(csv_file, terl::back_results_csv(results)))
            throw Stop{2, "cannot write file \"" + csv_file + "\": " + failed.message()};
    }
    return 0;
}

}  // namespace

// Turns whatever run throws into one line on standard error and an exit status. ErrorStopped and
// Stop carry their own status; any other standard exception gives 3.
int main(int argc, char** argv) {
    end_writes_on_signal();
    try {
        return run(argc, argv);
    } catch (const terl::classic::ErrorStopped& stop) {
        std::fprintf(stderr, "terlback: %s\n", stop.message.c_str());
        return static_cast<int>(stop.status);
    } catch (const Stop& stop) {
        std::fprintf(stderr, "terlback: %s\n", stop.message.c_str());
        return stop.status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "terlback: %s\n", e.what());
        return 3;
    }
}

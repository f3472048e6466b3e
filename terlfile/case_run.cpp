/*
 * Takes a case file from text to results: the parsed layers build the engine, the engine evaluates
 * the loads at the points, and the results go to standard output and then to the files named in
 * the options. Text or values that are refused end the run through error_stop before any of the
 * table is printed.
 */
#include "case_run.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "error_stop.hpp"
#include "progress_bar.hpp"
#include "result_files.hpp"
#include "terl/case_io.hpp"
#include "terl/engine.hpp"

using namespace terl::classic;

namespace {

// Heading and rows use the same eleven column widths in two separate format strings, so a change
// to one must be made in the other.
void print_table(const std::vector<terl::PointResult>& results) {
    std::printf("%10s %10s %10s %5s %12s %12s %12s %12s %12s %12s %12s\n", "x", "y", "z", "layer",
                "sigma_xx", "sigma_yy", "sigma_zz", "tau_xz", "disp_z", "eps_xx", "eps_zz");
    for (const terl::PointResult& r : results)
        std::printf("%10.2f %10.2f %10.2f %5d %12.4e %12.4e %12.4e %12.4e %12.4e %12.4e %12.4e\n",
                    r.point.x, r.point.y, r.point.z, r.layer, r.stress.xx, r.stress.yy, r.stress.zz,
                    r.stress.xz, r.displacement.z, r.strain.xx, r.strain.zz);
}

}  // namespace

void run_case(const ProgramOptions& options) {
    const std::string& file = options.case_file;
    const std::string text = read_text_file(file);
    terl::Case c;
    // A syntax error stops with the input/output status, a well-formed case with unacceptable
    // values with the bad-input status.
    try {
        c = terl::parse_case(text);
    } catch (const terl::CaseSyntaxError& e) {
        error_stop(std::string(e.what()) + ", file \"" + file + "\"", StopStatus::InputOutput);
    } catch (const terl::InputError& e) {
        error_stop(std::string(e.what()) + ", file \"" + file + "\"", StopStatus::BadInput);
    }
    // Declared outside the block so that the results outlive the engine and the bar, which are
    // both gone before the table is printed.
    std::vector<terl::PointResult> results;
    {
        terl::Engine engine(c.layers, {options.tolerance, options.threads});
        ProgressBar bar;
        try {
            results = engine.evaluate(c.loads, c.points,
                                      [&](std::size_t done, std::size_t total) { bar.update(done, total); });
        } catch (const terl::InputError& e) {
            error_stop(std::string(e.what()) + ", file \"" + file + "\"", StopStatus::BadInput);
        }
    }
    print_table(results);
    write_result_files(results, options.json_file, options.csv_file);
    std::fflush(stdout);
}

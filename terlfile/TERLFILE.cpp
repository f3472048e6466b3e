// The analysis program: reads the quadrature table and the deck in the current directory,
// evaluates every point under one wheel or a dual pair and writes the report "TERLOMA.out".

#include <string>
#include <vector>

#include "atomic_file.hpp"
#include "installed_files.hpp"
#include "final_console_lines.hpp"
#include "point_evaluator.hpp"
#include "deck_evaluation.hpp"
#include "deck_places.hpp"
#include "deck_reader.hpp"
#include "driver_tables.hpp"
#include "free_format_reader.hpp"
#include "gauss_table_reader.hpp"
#include "input_checks.hpp"
#include "options.hpp"
#include "output_units.hpp"
#include "point_geometry.hpp"
#include "report_records.hpp"
#include "sound_rows.hpp"
#include "warning_sink.hpp"

using namespace terl::classic;

void TERLFILE() {
    // Tables of the run, zero at start, owned here for the whole run: the deck's values (NL,
    // E, PR, H, LOAD, Q, NP, ZLIST, RLIST, WHEELS, and where each stood), the Gauss table, the
    // result table and the row kinds.
    DeckValues deck;
    GaussTable XG("XG");
    GaussTable WG("WG");
    GaussCounts NG("NG");
    ResultTable RES("RES");
    RowKindList KIND("KIND");
    const WarningSink warn = [](const std::string& warning) { write_warning(warning); };

    // 1. Open the deck, the quadrature table and the report.
    InputUnit deck_unit;
    InputUnit gauss;
    ReportUnit report;
    const UnitsClosedAtEnd closed_at_end(deck_unit, gauss, report);
    open_input_unit(kDeckUnit, kDeckFile, deck_advice(), deck_unit);
    open_input_unit(kGaussUnit, kGaussFile, gauss_advice(), gauss);
    open_report_unit(report);

    // 2. The quadrature table.
    read_gauss_table(gauss, NG, XG, WG, warn);

    // 3. Layers and load. Refused before the echo, so a refused deck leaves the old report.
    read_first_stage(deck_unit, deck, warn);

    // 4. Echo to the report, then to the console.
    const std::vector<std::string> echo = echo_records(deck.NL, deck.E, deck.PR, deck.H, deck.LOAD, deck.Q);
    for (const std::string& record : echo) write_report_record(report, record);
    for (const std::string& record : echo) write_console_record(record);

    // 5. Points and wheel code; the points are refused before anything is evaluated.
    read_second_stage(deck_unit, deck, warn);

    // 6. Wheel line, 7. column heading.
    if (deck.WHEELS == 1.0f) write_report_record(report, single_wheel_record());
    if (deck.WHEELS == 2.0f) write_report_record(report, dual_wheel_record());
    write_report_record(report, heading_record());

    // 8. and 9. Every evaluation, all before any is shown, so that the rows the
    // single-precision evaluation cannot be trusted for are replaced first; then the progress
    // line of each point and wheel and FINAL's five lines for each row.
    const std::vector<Evaluation> evaluations = evaluate_deck(program_evaluator(), deck, XG, WG, NG, warn);
    for (const Evaluation& ev : evaluations) {
        if (ev.kind == 1) write_console_record(progress_record(ev.Z, ev.R));
        write_final_lines(ev.row);
    }

    // 10. and 11. The result table, a dual pair's rows added as plain numbers.
    const int NOUT = fill_result_table(evaluations, deck.WHEELS, RES, KIND);

    // 12. The result rows.
    for (int i = 1; i <= NOUT; ++i) write_report_record(report, result_record(RES, i, KIND(i)));

    // 13. Normal end, once everything written has reached its file.
    finish_output(report);
}

int main(int argc, char** argv) {
    end_writes_on_signal();  // Ctrl-C leaves no temporary file behind
    try {
        if (argc > 1) return run_with_options(argc, argv, TERLFILE);  // --accurate, --case, ...
        TERLFILE();
    } catch (const ErrorStopped& stop) {
        write_error(stop.message);
        return static_cast<int>(stop.status);
    }
    return 0;
}

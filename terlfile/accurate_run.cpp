#include "accurate_run.hpp"

#include <string>
#include <vector>

#include "installed_files.hpp"
#include "accurate_deck_rows.hpp"
#include "final_console_lines.hpp"
#include "deck_reader.hpp"
#include "deck_results.hpp"
#include "driver_tables.hpp"
#include "free_format_reader.hpp"
#include "output_units.hpp"
#include "report_records.hpp"
#include "warning_sink.hpp"

using namespace terl::classic;

void run_accurate_deck(const ProgramOptions& options) {
    DeckValues d;
    ResultTable RES("RES");
    RowKindList KIND("KIND");
    const WarningSink warn = [](const std::string& warning) { write_warning(warning); };

    // 1. The deck and the report (no quadrature table).
    InputUnit deck;
    InputUnit gauss;
    ReportUnit report;
    const UnitsClosedAtEnd closed_at_end(deck, gauss, report);
    open_input_unit(kDeckUnit, kDeckFile, deck_advice(), deck);
    open_report_unit(report);

    // 3. Layers and load, refused before the echo.
    read_first_stage(deck, d, warn);
    const int NL = d.NL;
    const LayerTable& E = d.E;
    const LayerTable& PR = d.PR;
    const LayerTable& H = d.H;
    const float LOAD = d.LOAD;
    const float Q = d.Q;

    // 4. Echo.
    const std::vector<std::string> echo = echo_records(NL, E, PR, H, LOAD, Q);
    for (const std::string& record : echo) write_report_record(report, record);
    for (const std::string& record : echo) write_console_record(record);

    // 5. Points and wheel code.
    read_second_stage(deck, d, warn);
    const bool single = d.WHEELS == 1.0f;
    const bool dual = d.WHEELS == 2.0f;

    // 6., 7.
    if (single) write_report_record(report, single_wheel_record());
    if (dual) write_report_record(report, dual_wheel_record());
    write_report_record(report, heading_record());

    // 8. and 9. The rows by the engine, with the classic run's console lines in its order:
    // the progress line of each point and wheel, FINAL's five lines for each evaluation.
    const AccurateDeckObserver console{
        [](float Z, float R) { write_console_record(progress_record(Z, R)); },
        [](const ResultRow& row) { write_final_lines(row); }};
    const std::vector<AccurateDeckRow> rows =
        accurate_deck_rows(d, {options.tolerance, options.threads}, console);

    // 10. The result table, a dual pair's rows already combined.
    const int NOUT = int(rows.size());
    for (int i = 1; i <= NOUT; ++i) {
        for (int c = 1; c <= kResultColumns; ++c) RES(i, c) = rows[i - 1].values[c - 1];
        KIND(i) = rows[i - 1].below_interface ? 2 : 1;
    }

    // 11. and 12. The result rows.
    for (int i = 1; i <= NOUT; ++i) write_report_record(report, result_record(RES, i, KIND(i)));
    finish_output(report);

    // The deck's points as a general case, for --json and --csv.
    write_deck_result_files(options);
}

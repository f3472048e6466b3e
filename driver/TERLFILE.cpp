// The analysis program: reads the quadrature table and the deck in the current directory,
// evaluates every point under one wheel or a dual pair and writes the report "TERLOMA.out".

#include <cmath>
#include <string>
#include <vector>

#include "FINAL.hpp"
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

void TERLFILE() {
    // Tables of the run, zero at start, owned here for the whole run.
    LayerTable E("E");
    LayerTable PR("PR");
    LayerTable H("H");
    GaussTable XG("XG");
    GaussTable WG("WG");
    GaussCounts NG("NG");
    PointTable ZLIST("ZLIST");
    PointTable RLIST("RLIST");
    ResultTable RES("RES");
    RowKindList KIND("KIND");
    int NL = 0;
    int NP = 0;
    float LOAD = 0.0f;
    float Q = 0.0f;
    float WHEELS = 0.0f;
    float RADIUS = 0.0f;
    float Z = 0.0f;
    float R = 0.0f;
    int LAY = 0;
    int IROW = 0;
    const int BOND = kBondFull;
    DeckPlaces places;  // where each deck value stood, for messages
    const WarningSink warn = [](const std::string& warning) { write_warning(warning); };

    // 1. Open the deck, the quadrature table and the report.
    InputUnit deck;
    InputUnit gauss;
    ReportUnit report;
    const UnitsClosedAtEnd closed_at_end(deck, gauss, report);
    open_input_unit(kDeckUnit, kDeckFile, kDeckAdvice, deck);
    open_input_unit(kGaussUnit, kGaussFile, kGaussAdvice, gauss);
    open_report_unit(report);

    // 2. The quadrature table.
    read_gauss_table(gauss, NG, XG, WG, warn);

    // 3. Layers and load. Refused before the echo, so a refused deck leaves the old report.
    read_layers_and_load(deck, NL, E, PR, H, LOAD, Q, places, warn);
    check_layers_and_load(NL, E, PR, H, LOAD, Q, places, warn);

    // 4. Echo to the report, then to the console.
    const std::vector<std::string> echo = echo_records(NL, E, PR, H, LOAD, Q);
    for (const std::string& record : echo) write_report_record(report, record);
    for (const std::string& record : echo) write_console_record(record);

    // 5. Points and wheel code; the points are refused before anything is evaluated.
    read_points_and_wheels(deck, NP, ZLIST, RLIST, WHEELS, places, warn);
    const bool single = WHEELS == 1.0f;
    const bool dual = WHEELS == 2.0f;
    check_points(NP, ZLIST, RLIST, NL, H, WHEELS, places, warn);

    // 6. Wheel line, 7. column heading.
    if (single) write_report_record(report, single_wheel_record());
    if (dual) write_report_record(report, dual_wheel_record());
    write_report_record(report, heading_record());

    // 8. Contact radius and number of evaluations.
    contact_radius(LOAD, Q, RADIUS);
    const int NEVAL = single ? NP : dual ? 2 * NP : 0;

    // 9. Every point under the first wheel, then (dual) under the second; an interface point
    // once more in the layer below. All are evaluated before any is shown, so that the rows
    // the single-precision evaluation cannot be trusted for are replaced first.
    std::vector<Evaluation> evaluations;
    for (int i = 1; i <= NEVAL; ++i) {
        const int point = i <= NP ? i : i - NP;
        const int wheel = i <= NP ? 1 : 2;
        Z = ZLIST(point);
        R = wheel == 1 ? RLIST(point) : std::fabs(RLIST(point) - kWheelSpacing);
        bool found = false;
        bool on_interface = false;
        find_layer(Z, NL, H, LAY, found, on_interface);
        evaluations.push_back({point, wheel, Z, R, LAY, 1,
                               final_row(Z, R, LAY, NL, E, PR, H, RADIUS, Q, XG, WG, NG, BOND)});
        if (on_interface) {
            LAY = LAY + 1;
            evaluations.push_back({point, wheel, Z, R, LAY, 2,
                                   final_row(Z, R, LAY, NL, E, PR, H, RADIUS, Q, XG, WG, NG, BOND)});
        }
    }
    replace_unsound_rows(evaluations, NL, E, PR, H, RADIUS, Q, places);

    // The progress line of each evaluation, FINAL's five lines for each row, and the rows.
    for (const Evaluation& ev : evaluations) {
        if (ev.kind == 1) write_console_record(progress_record(ev.Z, ev.R));
        write_final_lines(ev.row);
        IROW = IROW + 1;
        for (int k = 1; k <= kResultColumns; ++k) RES(IROW, k) = ev.row[k - 1];
        KIND(IROW) = ev.kind;
    }

    // 10. Dual wheel: row m + i belongs to the same point and layer as row i; the responses
    // are added as plain numbers.
    if (dual) {
        const int m = IROW / 2;
        for (int i = 1; i <= m; ++i) {
            for (int k = 3; k <= kResultColumns; ++k) RES(i, k) = RES(i, k) + RES(m + i, k);
        }
    }

    // 11. and 12. The result rows.
    const int NOUT = single ? IROW : dual ? IROW / 2 : 0;
    for (int i = 1; i <= NOUT; ++i) write_report_record(report, result_record(RES, i, KIND(i)));

    // 13. Normal end, once everything written has reached its file.
    finish_output(report);
}

int main(int argc, char** argv) {
    try {
        if (argc > 1) return run_with_options(argc, argv, TERLFILE);  // --accurate, --case, ...
        TERLFILE();
    } catch (const ErrorStopped& stop) {
        write_error(stop.message);
        return static_cast<int>(stop.status);
    }
    return 0;
}

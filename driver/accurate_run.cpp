#include "accurate_run.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "final_console_lines.hpp"
#include "deck_places.hpp"
#include "deck_reader.hpp"
#include "driver_tables.hpp"
#include "error_stop.hpp"
#include "field_format.hpp"
#include "free_format_reader.hpp"
#include "input_checks.hpp"
#include "output_units.hpp"
#include "point_geometry.hpp"
#include "deck_results.hpp"
#include "report_records.hpp"
#include "terl/engine.hpp"
#include "warning_sink.hpp"

namespace {

// The row of one evaluation, as the classic evaluation stores it.
ResultRow row_of(float Z, float R, const terl::AxisymmetricResponse& r) {
    return {Z,
            R,
            float(r.sigma_z),
            float(r.sigma_t),
            float(r.sigma_r),
            float(r.tau_rz),
            float(r.disp_z),
            float(r.eps_z),
            float(r.eps_t),
            float(r.eps_r)};
}

}  // namespace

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
    open_input_unit(kDeckUnit, kDeckFile, kDeckAdvice, deck);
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
    const int NP = d.NP;
    const PointTable& ZLIST = d.ZLIST;
    const PointTable& RLIST = d.RLIST;
    const bool single = d.WHEELS == 1.0f;
    const bool dual = d.WHEELS == 2.0f;

    // 6., 7.
    if (single) write_report_record(report, single_wheel_record());
    if (dual) write_report_record(report, dual_wheel_record());
    write_report_record(report, heading_record());

    // 8. The engine on the deck's structure (all interfaces bonded) and the contact radius.
    std::vector<terl::Layer> layers;
    for (int i = 1; i <= NL; ++i)
        layers.push_back({deck_value(E(i)), deck_value(PR(i)), i < NL ? deck_value(H(i)) : 0.0,
                          terl::Interface::bonded});
    terl::Engine engine(layers, {options.tolerance, options.threads});
    const double load = deck_value(LOAD);
    const double pressure = deck_value(Q);
    const double radius = std::sqrt(load / (std::numbers::pi * pressure));
    const int NEVAL = single ? NP : dual ? 2 * NP : 0;

    // 9. Every point under the first wheel, then (dual) under the second; an interface point
    // once more in the layer below. Same order and console lines as the classic run.
    int IROW = 0;
    std::vector<double> shear_sign;  // direction of each row's wheel's radial axis along +x
    for (int i = 1; i <= NEVAL; ++i) {
        const bool first = i <= NP;
        const int p = first ? i : i - NP;
        const float Z = ZLIST(p);
        const float R = first ? RLIST(p) : std::fabs(RLIST(p) - kWheelSpacing);
        write_console_record(progress_record(Z, R));
        const std::vector<int> at = engine.layers_at(deck_value(Z));
        for (std::size_t k = 0; k < at.size(); ++k) {
            const terl::AxisymmetricResponse r = engine.axisymmetric(radius, pressure, deck_value(Z), deck_value(R), at[k]);
            const ResultRow row = row_of(Z, R, r);
            write_final_lines(row);
            IROW = IROW + 1;
            for (int c = 1; c <= kResultColumns; ++c) RES(IROW, c) = row[c - 1];
            KIND(IROW) = k == 0 ? 1 : 2;
            shear_sign.push_back(first || RLIST(p) >= kWheelSpacing ? 1.0 : -1.0);
        }
    }

    // 10. Dual wheel: row m + i belongs to the same point and layer as row i. Normal stresses,
    // displacement and strains add as they are (both wheels' radial axes lie along the line);
    // the shear adds with each wheel's radial direction, giving the xz component.
    if (dual) {
        const int m = IROW / 2;
        for (int i = 1; i <= m; ++i) {
            for (int k = 3; k <= kResultColumns; ++k) {
                if (k == 6) RES(i, k) = float(shear_sign[i - 1] * RES(i, k) + shear_sign[m + i - 1] * RES(m + i, k));
                else RES(i, k) = RES(i, k) + RES(m + i, k);
            }
        }
    }

    // 11. and 12. The result rows.
    const int NOUT = single ? IROW : dual ? IROW / 2 : 0;
    for (int i = 1; i <= NOUT; ++i) write_report_record(report, result_record(RES, i, KIND(i)));
    finish_output(report);

    // The deck's points as a general case, for --json and --csv.
    write_deck_result_files(options);
}

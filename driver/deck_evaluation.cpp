#include "deck_evaluation.hpp"

#include <cmath>

#include "point_geometry.hpp"

std::vector<Evaluation> evaluate_deck(PointEvaluator& evaluator, const DeckValues& d,
                                      const GaussTable& XG, const GaussTable& WG,
                                      const GaussCounts& NG) {
    const bool single = d.WHEELS == 1.0f;
    const bool dual = d.WHEELS == 2.0f;
    float RADIUS = 0.0f;
    contact_radius(d.LOAD, d.Q, RADIUS);
    const int NEVAL = single ? d.NP : dual ? 2 * d.NP : 0;
    const int BOND = kBondFull;

    std::vector<Evaluation> evaluations;
    for (int i = 1; i <= NEVAL; ++i) {
        const int point = i <= d.NP ? i : i - d.NP;
        const int wheel = i <= d.NP ? 1 : 2;
        const float Z = d.ZLIST(point);
        const float R = wheel == 1 ? d.RLIST(point) : std::fabs(d.RLIST(point) - kWheelSpacing);
        int LAY = 0;
        bool found = false;
        bool on_interface = false;
        find_layer(Z, d.NL, d.H, LAY, found, on_interface);
        evaluations.push_back({point, wheel, Z, R, LAY, 1,
                               evaluator.row(Z, R, LAY, d.NL, d.E, d.PR, d.H, RADIUS, d.Q, XG,
                                             WG, NG, BOND)});
        if (on_interface) {
            LAY = LAY + 1;
            evaluations.push_back({point, wheel, Z, R, LAY, 2,
                                   evaluator.row(Z, R, LAY, d.NL, d.E, d.PR, d.H, RADIUS, d.Q,
                                                 XG, WG, NG, BOND)});
        }
    }
    replace_unsound_rows(evaluations, d.NL, d.E, d.PR, d.H, RADIUS, d.Q, d.places);
    return evaluations;
}

int fill_result_table(const std::vector<Evaluation>& evaluations, float WHEELS, ResultTable& RES,
                      RowKindList& KIND) {
    int IROW = 0;
    for (const Evaluation& ev : evaluations) {
        IROW = IROW + 1;
        for (int k = 1; k <= kResultColumns; ++k) RES(IROW, k) = ev.row[k - 1];
        KIND(IROW) = ev.kind;
    }
    const bool dual = WHEELS == 2.0f;
    if (dual) {
        const int m = IROW / 2;
        for (int i = 1; i <= m; ++i) {
            for (int k = 3; k <= kResultColumns; ++k) RES(i, k) = RES(i, k) + RES(m + i, k);
        }
    }
    return WHEELS == 1.0f ? IROW : dual ? IROW / 2 : 0;
}

#include "deck_evaluation.hpp"

#include <functional>
#include <future>
#include <system_error>

#include "accurate_deck_rows.hpp"
#include "dual_shear_note.hpp"
#include "point_geometry.hpp"

namespace terl::classic {

namespace {

std::vector<ResultRow> engine_rows(const std::vector<DeckEvaluation>& list, const DeckValues& d, float RADIUS) {
    return RADIUS > 0.0f ? DeckEngine(d, kCheckOptions, RADIUS).rows(list, d.places)
                         : DeckEngine(d, kCheckOptions).rows(list, d.places);
}

void check_with(std::vector<Evaluation>& evaluations, const std::vector<ResultRow>& rows, const DeckValues& d,
                bool dual, const WarningSink& warn) {
    for (std::size_t i = 0; i < evaluations.size(); ++i) evaluations[i].accurate = rows[i];
    check_rows(evaluations, dual, d.places, warn);
}

}  // namespace

std::vector<Evaluation> evaluate_deck(PointEvaluator& evaluator, const DeckValues& d,
                                      const GaussTable& XG, const GaussTable& WG,
                                      const GaussCounts& NG, const WarningSink& warn,
                                      CheckThread check_thread) {
    const std::vector<DeckEvaluation> list = deck_evaluations(d);
    if (list.empty()) return {};

    // Where no thread can be started, the engine's rows come after the classic ones.
    std::future<std::vector<ResultRow>> checked;
    if (check_thread == CheckThread::second) {
        try {
            checked = std::async(std::launch::async, engine_rows, std::cref(list), std::cref(d), 0.0f);
        } catch (const std::system_error&) {
        }
    }
    float RADIUS = 0.0f;
    contact_radius(d.LOAD, d.Q, RADIUS);
    const int BOND = kBondFull;
    std::vector<Evaluation> evaluations;
    for (const DeckEvaluation& e : list) {
        evaluations.push_back({e.point, e.wheel, e.Z, e.R, e.LAY, e.kind,
                               evaluator.row(e.Z, e.R, e.LAY, d.NL, d.E, d.PR, d.H, RADIUS, d.Q, XG,
                                             WG, NG, BOND)});
    }
    const std::vector<ResultRow> rows = checked.valid() ? checked.get() : engine_rows(list, d, 0.0f);
    check_with(evaluations, rows, d, d.WHEELS == 2.0f, warn);
    note_plain_sum_shear(evaluations, d, warn);
    return evaluations;
}

void check_against_engine(std::vector<Evaluation>& evaluations, const std::vector<DeckEvaluation>& list,
                          const DeckValues& d, float RADIUS, bool dual, const WarningSink& warn) {
    check_with(evaluations, engine_rows(list, d, RADIUS), d, dual, warn);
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

}  // namespace terl::classic

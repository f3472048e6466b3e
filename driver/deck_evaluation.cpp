#include "deck_evaluation.hpp"

#include "accurate_deck_rows.hpp"
#include "dual_shear_note.hpp"
#include "point_geometry.hpp"

namespace terl::classic {

std::vector<Evaluation> evaluate_deck(PointEvaluator& evaluator, const DeckValues& d,
                                      const GaussTable& XG, const GaussTable& WG,
                                      const GaussCounts& NG, const WarningSink& warn) {
    const std::vector<DeckEvaluation> list = deck_evaluations(d);
    if (list.empty()) return {};

    float RADIUS = 0.0f;
    contact_radius(d.LOAD, d.Q, RADIUS);
    const int BOND = kBondFull;
    std::vector<Evaluation> evaluations;
    for (const DeckEvaluation& e : list) {
        evaluations.push_back({e.point, e.wheel, e.Z, e.R, e.LAY, e.kind,
                               evaluator.row(e.Z, e.R, e.LAY, d.NL, d.E, d.PR, d.H, RADIUS, d.Q, XG,
                                             WG, NG, BOND)});
    }
    // The engine's rows of the whole deck in one call, after the classic ones: on a second
    // thread they cost more processor time than they save (a thread's first touches of
    // memory), and on a shared machine no time either. The classic cache's huge page, faulted
    // in already, then holds the engine's work storage.
    evaluator.release_storage();
    check_against_engine(evaluations, list, d, 0.0f, d.WHEELS == 2.0f, warn);
    note_plain_sum_shear(evaluations, d, warn);
    return evaluations;
}

namespace {

DeckEngine deck_engine(const DeckValues& d, const terl::EngineOptions& options, float RADIUS) {
    return RADIUS > 0.0f ? DeckEngine(d, options, RADIUS) : DeckEngine(d, options);
}

// The rows at the screening tolerance; none where it finds a value not finite or refuses a
// point the check's own engine takes (neither should happen: it reaches farther).
std::vector<ResultRow> screened_rows(const DeckValues& d, const std::vector<DeckEvaluation>& list, float RADIUS) {
    try {
        return deck_engine(d, kScreeningOptions, RADIUS).values(list);
    } catch (const terl::InputError&) {
        return {};
    }
}

}  // namespace

void check_against_engine(std::vector<Evaluation>& evaluations, const std::vector<DeckEvaluation>& list,
                          const DeckValues& d, float RADIUS, bool dual, const WarningSink& warn) {
    DeckEngine engine = deck_engine(d, kCheckOptions, RADIUS);
    engine.check(list, d.places);  // what it cannot evaluate stops the run, screened or not
    // Most runs have every row well within the rule: a looser tolerance shows that for a
    // fraction of the work. Anything nearer a limit is decided on the check's own values.
    if (clearly_kept(evaluations, screened_rows(d, list, RADIUS), kScreeningAllowance, dual)) return;
    check_rows(evaluations, engine.rows(list, d.places), dual, d.places, warn);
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

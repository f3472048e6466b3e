/*
 * Evaluates layered systems in single precision, either from layers, a load and points given as
 * values or from the text of a deck, and formats a result row as a report line. Each route fills a
 * DeckValues, runs a PointEvaluator over the shipped quadrature table and adds radial
 * displacements from DeckEngine; with the accurate option, the deck route takes its rows from
 * accurate_deck_rows instead. An ErrorStopped raised inside either route leaves as Error. An
 * Evaluator keeps its PointEvaluator from call to call, while run_deck makes a new one each time
 * it needs one.
 */
#include "terl/classic.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "accurate_deck_rows.hpp"
#include "point_evaluator.hpp"
#include "deck_evaluation.hpp"
#include "deck_reader.hpp"
#include "error_stop.hpp"
#include "free_format_reader.hpp"
#include "gauss_table_reader.hpp"
#include "input_checks.hpp"
#include "point_geometry.hpp"
#include "report_records.hpp"
#include "shipped_quadrature_table.hpp"
#include "terl/checks.hpp"
#include "terl/input_error.hpp"
#include "text_unit.hpp"
#include "warning_sink.hpp"

namespace terl::classic {

namespace {

struct GaussRule {
    GaussTable XG{"XG"};
    GaussTable WG{"WG"};
    GaussCounts NG{"NG"};
};

// The shipped table, read by the program's own reader, so its values are the program's.
GaussRule shipped_rule() {
    GaussRule rule;
    TextUnit gauss(kShippedQuadratureTable, kGaussUnit, kGaussFile);
    // The empty sink drops any warning from reading the table, since no caller's deck is involved.
    read_gauss_table(gauss.unit(), rule.NG, rule.XG, rule.WG, [](const std::string&) {});
    return rule;
}

const GaussRule& gauss_rule() {
    // Built on the first call and shared read-only afterwards; the language makes this
    // initialisation thread-safe. If reading the table throws, the next call tries again. Both
    // callers are inside reporting_errors, so a stop while reading still becomes Error.
    static const GaussRule rule = shipped_rule();
    return rule;
}

// Runs `work`, turning the program's stops into Error.
template <typename Work>
auto reporting_errors(Work work) {
    // Only ErrorStopped is translated. An Error thrown directly by the work passes through with
    // its item, value and allowed range intact.
    try {
        return work();
    } catch (const ErrorStopped& stop) {
        throw Error(static_cast<int>(stop.status), stop.message);
    }
}

// A row's responses, widened exactly, and a radial displacement: the program has none.
AxisymmetricResponse response_of(const ResultRow& row, double disp_r) {
    // The initialiser is positional: row[2] to row[9] must follow the member order of
    // AxisymmetricResponse from sigma_z to eps_r. row[0] and row[1] are the depth and distance,
    // which the caller places in the point.
    return {row[2], row[3], row[4], row[5], row[6], row[7], row[8], row[9], disp_r};
}

// The radial displacement of each report row of a deck, by the accurate engine (the report has
// none): under a dual wheel the sum of both wheels' along the line from the first wheel's
// centre through the second's, as the rows' shear in --accurate.
std::vector<double> report_radial_displacements(const DeckValues& d, const terl::EngineOptions& options) {
    const std::vector<DeckEvaluation> list = deck_evaluations(d);
    if (list.empty()) return {};
    const std::vector<double> u = DeckEngine(d, options).radial_displacements(list);
    if (d.WHEELS != 2.0f) return u;
    // For a dual wheel the first half of u belongs to the first wheel and the second half to the
    // second, in the same row order, so u[i] and u[m + i] describe one report row.
    const std::size_t m = u.size() / 2;
    std::vector<double> out;
    for (std::size_t i = 0; i < m; ++i) {
        // Each displacement is positive away from its own wheel. Short of the second wheel, away
        // from it means back towards the first, hence the minus: midway between the wheels, 0.3
        // and 0.3 give 0.3 - 0.3 = 0. Beyond it both point the same way and add.
        const double second_sign = d.RLIST(list[i].point) >= kWheelSpacing ? 1.0 : -1.0;
        out.push_back(u[i] + second_sign * u[m + i]);
    }
    return out;
}

}  // namespace

struct Evaluator::Impl {
    PointEvaluator evaluator;
};

Evaluator::Evaluator() : impl_(std::make_unique<Impl>()) {}
// Destructor and moves are defined here because unique_ptr needs the complete Impl to delete it. A
// moved-from Evaluator holds a null impl_, so assign to it before evaluating again.
Evaluator::~Evaluator() = default;
Evaluator::Evaluator(Evaluator&&) noexcept = default;
Evaluator& Evaluator::operator=(Evaluator&&) noexcept = default;

// The program computes in single precision: every value given is rounded to the nearest float
// here, and its checks see the rounded values.
std::vector<AxisymmetricResponse> Evaluator::evaluate(const std::vector<Layer>& layers,
                                                      const CircularLoad& load,
                                                      const std::vector<Point>& points) {
    return reporting_errors([&] {
        // An empty CheckText means the value passed; otherwise its text becomes the message of a
        // BadInput Error.
        const auto refuse_if = [](const CheckText& problem) {
            if (problem) throw Error(static_cast<int>(StopStatus::BadInput), *problem);
        };
        DeckValues d;
        d.NL = int(layers.size());
        refuse_if(layer_count_problem(d.NL));
        for (int i = 1; i <= d.NL; ++i) {
            d.E(i) = float(layers[i - 1].E);
            d.PR(i) = float(layers[i - 1].nu);
            // The bottom layer is semi-infinite, so its thickness and interface are never read;
            // d.H is filled for layers 1 to NL - 1 only.
            if (i < d.NL) d.H(i) = float(layers[i - 1].thickness);
            refuse_if(modulus_problem(i, d.E(i)));
            refuse_if(subnormal_modulus_problem(i, d.E(i)));
            refuse_if(poisson_ratio_problem(i, d.PR(i)));
            if (i < d.NL) {
                refuse_if(thickness_problem(i, d.H(i)));
                refuse_if(subnormal_thickness_problem(i, d.H(i)));
                if (layers[i - 1].interface != Interface::bonded) {
                    const std::string item = "layers[" + std::to_string(i - 1) + "].interface";
                    throw Error(static_cast<int>(StopStatus::BadInput),
                                item + " = frictionless is outside bonded (the classic evaluation "
                                       "joins every layer to the next)",
                                item, "frictionless", "bonded");
                }
            }
        }
        const bool by_radius = load.radius != 0.0;
        // Equal truth values mean both or neither were given. Radius 150 with force 0 compares
        // true with false and passes; 0 and 0 compares false with false and is refused. A negative
        // radius counts as given and goes on to its own check.
        if (by_radius == (load.force != 0.0)) {
            refuse_if(std::string(by_radius ? "the load has both a force and a radius"
                                            : "the load has neither a force nor a radius") +
                      "; give exactly one of them");
        }
        d.Q = float(load.pressure);
        refuse_if(tyre_pressure_problem(d.Q));
        // For a load given by force this is 0 until contact_radius fills it. For one given by
        // radius d.LOAD is never set, which is why RADIUS is handed on explicitly below.
        float RADIUS = float(load.radius);
        if (by_radius) {
            refuse_if(given_radius_problem(RADIUS));
        } else {
            d.LOAD = float(load.force);
            refuse_if(wheel_load_problem(d.LOAD));
            refuse_if(contact_radius_problem(d.LOAD, d.Q));
            contact_radius(d.LOAD, d.Q, RADIUS);
        }

        const GaussRule& g = gauss_rule();
        std::vector<Evaluation> evaluations;
        for (std::size_t p = 0; p < points.size(); ++p) {
            const int number = int(p) + 1;
            const Point& at = points[p];
            const float depth = float(at.z);
            // The distance is formed in double and rounded once: a load at (100, 0) and a point at
            // (400, 400) give hypot(300, 400) = 500.
            const float offset = float(std::hypot(at.x - load.x, at.y - load.y));
            refuse_if(depth_problem(number, depth, d.NL, d.H));
            refuse_if(distance_problem(number, offset));
            int LAY = at.layer;
            bool found = false, on_interface = false;
            int holding = 0;
            find_layer(depth, d.NL, d.H, holding, found, on_interface);
            // On an interface holding is the upper layer. With a 100 mm top layer and depth 100,
            // layer 0 selects 1, while 1 and 2 are both accepted and 3 is refused.
            if (LAY == 0) {
                LAY = holding;
            } else if (LAY < 1 || LAY > d.NL) {
                refuse_if("layer of point " + std::to_string(number) + " = " +
                          std::to_string(LAY) + " is outside the range 0 to " +
                          std::to_string(d.NL));
            } else if (LAY != holding && !(on_interface && LAY == holding + 1)) {
                refuse_if("layer of point " + std::to_string(number) + " = " + std::to_string(LAY) +
                          " does not hold its depth " + float_text(depth) + " mm (layer " +
                          std::to_string(holding) + (on_interface ? " or " + std::to_string(holding + 1) : "") +
                          " does)");
            }
            const ResultRow row = impl_->evaluator.row(depth, offset, LAY, d.NL, d.E, d.PR,
                                                       d.H, RADIUS, d.Q, g.XG, g.WG, g.NG,
                                                       kBondFull);
            evaluations.push_back({number, 1, depth, offset, LAY, 1, row});
        }
        // A point given in the layer below an interface pairs with the one before it, as the
        // program's second row of an interface point does.
        for (std::size_t i = 1; i < evaluations.size(); ++i) {
            // Only neighbours in the caller's order pair up: layer 1 then 2 marks the second, 2
            // then 1 marks neither. The rounded distance is compared, so points in different
            // directions from the load can pair. This must precede building the list, which copies
            // kind.
            const Evaluation& before = evaluations[i - 1];
            Evaluation& ev = evaluations[i];
            if (ev.Z == before.Z && ev.R == before.R && ev.LAY == before.LAY + 1) ev.kind = 2;
        }
        // The engine's rows of the same evaluations, numbered as the points.
        std::vector<DeckEvaluation> list;
        for (const Evaluation& ev : evaluations) list.push_back({ev.point, 1, ev.Z, ev.R, ev.LAY, ev.kind});
        if (list.empty()) return std::vector<AxisymmetricResponse>{};
        // This interface has no channel for warnings, so they are dropped here; a stop still
        // reaches the caller as Error.
        check_against_engine(evaluations, list, d, RADIUS, false, [](const std::string&) {});
        // The program has no radial displacement: the accurate engine's, at the same points.
        const std::vector<double> disp_r = DeckEngine(d, kCheckOptions, RADIUS).radial_displacements(list);
        std::vector<AxisymmetricResponse> out;
        for (std::size_t i = 0; i < evaluations.size(); ++i) {
            out.push_back(response_of(evaluations[i].row, disp_r[i]));
        }
        return out;
    });
}

std::vector<ReportRow> run_deck(const std::string& deck_text, std::vector<std::string>* warnings,
                                const DeckOptions& options) {
    const terl::EngineOptions engine_options{options.tolerance, 1};
    // The tolerance matters only to the accurate rows, so it is checked only for them. This stands
    // outside reporting_errors, which would let an InputError through untranslated.
    if (options.accurate) {
        try {
            terl::check_options(engine_options);
        } catch (const terl::InputError& e) {
            throw Error(static_cast<int>(StopStatus::BadInput), e.what(), e.item(), e.value(), e.allowed());
        }
    }
    return reporting_errors([&] {
        const WarningSink warn = [warnings](const std::string& warning) {
            if (warnings != nullptr) warnings->push_back(warning);
        };
        DeckValues d;
        TextUnit deck(deck_text, kDeckUnit, kDeckFile);
        read_first_stage(deck.unit(), d, warn);
        read_second_stage(deck.unit(), d, warn);

        std::vector<ReportRow> rows;
        std::vector<double> disp_r;
        // rows.size() is read before the push, so it is the index of the row being added. disp_r
        // must therefore be filled before the first call; a row without a displacement makes at()
        // throw.
        const auto add = [&rows, &disp_r](const ResultRow& row, bool below_interface) {
            rows.push_back({Point{row[1], 0.0, row[0], 0}, below_interface, response_of(row, disp_r.at(rows.size()))});
        };
        if (options.accurate) {
            const std::vector<AccurateDeckRow> accurate = accurate_deck_rows(d, engine_options);
            disp_r = report_radial_displacements(d, engine_options);
            for (const AccurateDeckRow& row : accurate)
                add(row.values, row.below_interface);
            return rows;
        }
        const GaussRule& g = gauss_rule();
        PointEvaluator evaluator;
        const std::vector<Evaluation> evaluations = evaluate_deck(evaluator, d, g.XG, g.WG, g.NG, warn);
        ResultTable RES("RES");
        RowKindList KIND("KIND");
        const int NOUT = fill_result_table(evaluations, d.WHEELS, RES, KIND);
        // The requested tolerance is not used on this path; the radial displacements take
        // kCheckOptions, as in Evaluator::evaluate.
        disp_r = report_radial_displacements(d, kCheckOptions);
        for (int i = 1; i <= NOUT; ++i) {
            ResultRow row;
            for (int k = 1; k <= kResultColumns; ++k) row[k - 1] = RES(i, k);
            add(row, KIND(i) == 2);
        }
        return rows;
    });
}

std::string report_line(const ReportRow& row) {
    ResultTable RES("RES");
    const AxisymmetricResponse& r = row.response;
    // The order mirrors response_of, with depth and distance in front. Values widened from float
    // convert back exactly, so a row from run_deck prints its original numbers; disp_r has no
    // column and is left out.
    const double values[kResultColumns] = {row.point.z, row.point.x, r.sigma_z, r.sigma_t, r.sigma_r,
                                           r.tau_rz,    r.disp_z,    r.eps_z,   r.eps_t,   r.eps_r};
    for (int k = 1; k <= kResultColumns; ++k) RES(1, k) = float(values[k - 1]);
    return result_record(RES, 1, row.below_interface ? 2 : 1);
}

}  // namespace terl::classic

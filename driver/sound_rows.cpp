#include "sound_rows.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "error_stop.hpp"
#include "input_checks.hpp"
#include "value_place.hpp"

namespace terl::classic {

namespace {

constexpr int kResponses = 8;  // columns 3 to 10 of a row

bool finite_row(const ResultRow& row) {
    return std::all_of(row.begin(), row.end(), [](float v) { return std::isfinite(v); });
}

std::string percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", 100.0 * fraction);
    return text;
}

}  // namespace

std::string point_list(const std::vector<int>& points) {
    std::string text = points.size() == 1 ? "point " : "points ";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) text += i + 1 == points.size() ? " and " : ", ";
        text += std::to_string(points[i]);
    }
    return text;
}

namespace {

// The rows as the report shows them: row i, plus row m + i of a dual pair; what the classic
// run shows (single-precision sums) and the engine's plain sums beside it, and each
// response's scale.
struct ShownRows {
    std::vector<ResultRow> shown;
    std::vector<std::array<double, kResponses>> engine;
    std::array<double, kResponses> scale{};
};

ShownRows shown_rows(const std::vector<Evaluation>& evaluations, const std::vector<ResultRow>& engine, bool dual) {
    const std::size_t m = dual ? evaluations.size() / 2 : evaluations.size();
    ShownRows s{std::vector<ResultRow>(m), std::vector<std::array<double, kResponses>>(m), {}};
    for (std::size_t i = 0; i < m; ++i) {
        for (int k = 0; k < kResponses; ++k) {
            float v = evaluations[i].row[k + 2];
            double e = engine[i][k + 2];
            if (dual) {
                v = v + evaluations[m + i].row[k + 2];
                e += engine[m + i][k + 2];
            }
            s.shown[i][k] = v;
            s.engine[i][k] = e;
            s.scale[k] = std::max(s.scale[k], std::fabs(e));
        }
    }
    return s;
}

// The largest limit a row of this depth may keep its values within and go unnamed.
double quiet_limit(float Z) { return Z <= 0.0f ? kSurfaceWarning : kTolerance; }

}  // namespace

bool clearly_kept(const std::vector<Evaluation>& evaluations, const std::vector<ResultRow>& engine,
                  double allowance, bool dual) {
    if (engine.size() != evaluations.size()) return false;
    for (const ResultRow& row : engine)
        if (!finite_row(row)) return false;
    const ShownRows s = shown_rows(evaluations, engine, dual);
    // How far a shown engine value may move: the allowance of each wheel's largest magnitude,
    // and each scale may shrink by as much.
    std::array<double, kResponses> moved{};
    for (const ResultRow& row : engine)
        for (int k = 0; k < kResponses; ++k) moved[k] = std::max(moved[k], std::fabs(double(row[k + 2])));
    for (double& v : moved) v *= allowance * (dual ? 2.0 : 1.0);
    for (std::size_t i = 0; i < s.shown.size(); ++i) {
        for (int k = 0; k < kResponses; ++k) {
            // The shown value's largest distance from any engine value so near.
            const double d = std::fabs(double(s.shown[i][k]) - s.engine[i][k]) + moved[k];
            const double least_scale = s.scale[k] - moved[k];
            if (!std::isfinite(d) || !(least_scale > 0.0)) return false;
            if (d / least_scale > quiet_limit(evaluations[i].Z)) return false;
        }
    }
    return true;
}

void check_rows(std::vector<Evaluation>& evaluations, const std::vector<ResultRow>& engine, bool dual,
                const DeckPlaces& places, const WarningSink& warn) {
    for (std::size_t i = 0; i < evaluations.size(); ++i) {
        if (finite_row(engine[i])) continue;
        const Evaluation& ev = evaluations[i];
        error_stop("point " + std::to_string(ev.point) + " (depth " + float_text(ev.Z) + " mm, distance " +
                       float_text(ev.R) + " mm)" + (ev.wheel == 2 ? " under the second wheel" : "") +
                       " cannot be evaluated: a value is beyond the single-precision range" +
                       place_text(places.ZLIST(ev.point)),
                   StopStatus::BadInput);
    }

    const ShownRows s = shown_rows(evaluations, engine, dual);
    const std::size_t m = s.shown.size();

    // How far each shown row lies from the engine's, in parts of the scale (infinite where a
    // value is not finite, or differs where the scale is zero).
    std::vector<double> off(m, 0.0);
    for (std::size_t i = 0; i < m; ++i) {
        for (int k = 0; k < kResponses; ++k) {
            const double d = std::fabs(double(s.shown[i][k]) - s.engine[i][k]);
            const double part = !std::isfinite(s.shown[i][k]) ? HUGE_VAL
                                : d == 0.0                    ? 0.0
                                : s.scale[k] > 0.0            ? d / s.scale[k]
                                                              : HUGE_VAL;
            off[i] = std::max(off[i], part);
        }
    }

    // The rows of one point go together: both rows of an interface point (and with them the
    // second wheel's, which share their report rows).
    std::vector<bool> replace(m, false);
    for (std::size_t i = 0; i < m; ++i) {
        const bool surface = evaluations[i].Z <= 0.0f;
        if (off[i] <= (surface ? kSurfaceTolerance : kTolerance)) continue;
        replace[i] = true;
        if (evaluations[i].kind == 2 && i > 0) replace[i - 1] = true;
        if (i + 1 < m && evaluations[i + 1].kind == 2) replace[i + 1] = true;
    }

    std::vector<int> replaced_points;
    std::vector<int> warned_points;
    double warned_off = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        const int point = evaluations[i].point;
        if (replace[i]) {
            for (std::size_t j : {i, i + m}) {
                if (j >= evaluations.size() || (j != i && !dual)) continue;
                evaluations[j].row = engine[j];
                evaluations[j].replaced = true;
            }
            if (replaced_points.empty() || replaced_points.back() != point) replaced_points.push_back(point);
        } else if (evaluations[i].Z <= 0.0f && off[i] > kSurfaceWarning) {
            warned_points.push_back(point);
            warned_off = std::max(warned_off, off[i]);
        }
    }
    if (!warned_points.empty()) {
        warn("on the surface (" + point_list(warned_points) + ") the classic values lie up to " +
             percent(warned_off) + " of the run's largest magnitudes from the accurate ones, within the " +
             "classic algorithm's surface accuracy; terlfile --accurate gives the accurate values");
    }
    if (!replaced_points.empty()) {
        warn("the rows of " + point_list(replaced_points) + " show the accurate values, as terlfile --accurate " +
             "gives them: their classic values lie more than " + percent(kTolerance) + " (on the surface " +
             percent(kSurfaceTolerance) + ") of the run's largest magnitudes from them");
    }
}

}  // namespace terl::classic

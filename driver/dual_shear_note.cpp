#include "dual_shear_note.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "driver_tables.hpp"

namespace terl::classic {

namespace {

constexpr std::size_t kSigmaZ = 2;           // columns in a row: SigmaZ, SigmaT, SigmaR, TaoRZ
constexpr std::size_t kTaoRZ = 5;
constexpr double kNoticeable = 0.01;         // of the run's largest TaoRZ magnitude
// Shears below this fraction of the run's largest stress are rounding noise (on the surface
// both wheels' shears are zero but for the last bits), not a difference worth a word.
constexpr double kNoiseOfStresses = 1e-3;

}  // namespace

void note_plain_sum_shear(const std::vector<Evaluation>& evaluations, const DeckValues& d,
                          const WarningSink& warn) {
    if (d.WHEELS != 2.0f) return;
    const std::size_t m = evaluations.size() / 2;
    std::vector<double> plain, combined;
    for (std::size_t i = 0; i < m; ++i) {
        const double first = evaluations[i].row[kTaoRZ];
        const double second = evaluations[m + i].row[kTaoRZ];
        // Along +x, the second wheel's radial direction points back toward it for a point
        // short of its centre.
        const double sign = d.RLIST(evaluations[i].point) >= kWheelSpacing ? 1.0 : -1.0;
        plain.push_back(first + second);
        combined.push_back(first + sign * second);
    }
    double scale = 0.0;
    double stresses = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        scale = std::max({scale, std::fabs(plain[i]), std::fabs(combined[i])});
        for (const Evaluation* ev : {&evaluations[i], &evaluations[m + i]})
            for (std::size_t k = kSigmaZ; k <= kTaoRZ; ++k) stresses = std::max(stresses, std::fabs(double{ev->row[k]}));
    }
    scale = std::max(scale, kNoiseOfStresses * stresses);
    std::vector<int> points;
    for (std::size_t i = 0; i < m; ++i) {
        const int point = evaluations[i].point;
        if (std::fabs(plain[i] - combined[i]) > kNoticeable * scale &&
            (points.empty() || points.back() != point))
            points.push_back(point);
    }
    if (points.empty()) return;
    warn("TaoRZ of the dual wheel is the plain sum of the two wheels' shears, each in its own radial "
         "direction; at " + point_list(points) + " it differs from the combined shear along the line "
         "through the wheels by more than 1 % of the run's largest TaoRZ: terlfile --accurate gives "
         "the combined shear");
}

}  // namespace terl::classic

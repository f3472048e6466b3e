/*
 * Turns the tensor step by step into a diagonal one with the same eigenvalues, then sorts the
 * diagonal. Each sweep rotates away the three off-diagonal entries in turn; a later rotation may
 * refill an earlier one, hence the repeated sweeps.
 */
#include "principal_stresses.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace terl::detail {

std::array<double, 3> principal_values(const Tensor& t) {
    double a[3][3] = {{t.xx, t.xy, t.xz}, {t.xy, t.yy, t.yz}, {t.xz, t.yz, t.zz}};
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        const double diag = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
        if (off == 0.0 || off <= 1e-18 * diag) break;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0.0) continue;
                // Rotation that zeroes a[p][q] (the smaller angle, for stability).
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                // Tangent of the rotation angle, at most 1 in size. theta = 0 must count as
                // positive, or equal diagonal entries would get no rotation: for xy = 1 alone, tn
                // = 1 and the diagonal becomes -1, 1, 0.
                const double tn = (theta >= 0.0 ? 1.0 : -1.0) /
                                  (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(tn * tn + 1.0);
                const double s = tn * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p];
                    const double akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                // The rows follow the columns, on their updated values: both halves together keep
                // the matrix symmetric and its eigenvalues unchanged.
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k];
                    const double aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
            }
        }
    }
    std::array<double, 3> values = {a[0][0], a[1][1], a[2][2]};
    std::sort(values.begin(), values.end(), std::greater<>());
    return values;
}

}  // namespace terl::detail

#include "sound_response.hpp"

#include <algorithm>
#include <cmath>
#include <math.h>  // j0, j1 in double

#include "half_space_integrals.hpp"
#include "scaled_layer_constants.hpp"

namespace {

// Ten-point Gauss-Legendre rule on (-1, 1): the positive abscissae and their weights.
constexpr double kNodes[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244,
                              0.8650633666889845, 0.9739065285171717};
constexpr double kWeights[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820,
                                0.1494513449847605, 0.0666713443086881};

// The integrands hold exp(-m zeta) at most: beyond m zeta = 40 nothing is left to add.
constexpr double kDecayEnd = 40.0;
// An interval spans at most about half a period of the Bessel functions of m and of rho m,
// and kEFolds e-folds of the decay; ten nodes integrate that to about 1e-9.
constexpr double kWidestInterval = 3.0;
constexpr double kEFolds = 4.0;
// At most this many intervals (about half a second of work), else the point is refused.
constexpr double kMaxIntervals = 50000;

// The six integrands at one m for a point at relative depth zeta in layer j (from 0).
void integrands(double m, double zeta, double rho, int j, const LayerStack& s,
                const ScaledConstants& k, double (&out)[6]) {
    const double nu = s.nu[j];
    const bool bottom = j == s.NL - 1;
    const double sb = bottom ? 0.0 : m * (zeta - s.bottom[j]);
    const double eg = bottom ? 0.0 : std::exp(sb);
    const double st = m * (zeta - s.top[j]);
    const double ed = std::exp(-st);
    const double a = m * k.alpha[j], c = k.gamma[j], b = m * k.beta[j], d = k.delta[j];

    const double j1m = ::j1(m);
    const double rm = rho * m;
    const double j0r = rho == 0.0 ? 1.0 : ::j0(rm);
    const double j1r = rho == 0.0 ? 0.0 : ::j1(rm);
    const double j1r_over = rho == 0.0 ? 0.5 : j1r / rm;
    const double k0 = j0r * j1m;

    out[0] = k0 * m * (eg * (a + (sb - 1.0 + 2.0 * nu) * c) + ed * (b + (st + 1.0 - 2.0 * nu) * d));
    out[1] = k0 * m * (eg * (a + (sb + 1.0 + 2.0 * nu) * c) + ed * (b + (st - 1.0 - 2.0 * nu) * d));
    out[2] = k0 * m * (eg * c - ed * d);
    out[3] = k0 * (eg * (a + (sb - 2.0 + 4.0 * nu) * c) - ed * (b + (st + 2.0 - 4.0 * nu) * d));
    out[4] = j1r_over * j1m * m * (eg * (a + (sb + 1.0) * c) + ed * (b + (st - 1.0) * d));
    out[5] = j1r * j1m * m * (eg * (a + (sb + 2.0 * nu) * c) - ed * (b + (st - 2.0 * nu) * d));
}

}  // namespace

SoundResponse sound_response(const float& Z, const float& R, const int& LAY, const int& NL,
                             const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                             const float& RADIUS, const float& Q) {
    SoundResponse result;
    const LayerStack s = layer_stack(NL, E, PR, H, RADIUS);
    const double zeta = double(Z) / double(RADIUS);
    const double rho = double(R) / double(RADIUS);
    const int j = LAY - 1;
    result.failure = SoundFailure::NotFinite;
    if (!(zeta > 0.0) || j < 0 || j >= NL) return result;

    // In the top layer the integrands tend, as m grows, to those of a half-space of the top
    // layer's material, whose integrals are known; only the difference, which decays with the
    // reflection from the first interface, is left to the quadrature. Elsewhere the integrands
    // decay as exp(-m zeta).
    double integral[6] = {};
    const bool top_layer = j == 0;
    ScaledConstants half_space = {};
    const double decay = top_layer ? 2.0 * s.bottom[0] - zeta : zeta;

    // Widest interval: resolves the decay and the Bessel functions of m and rho m.
    double widest = std::min(kWidestInterval, kEFolds / decay);
    if (rho > 0.0) widest = std::min(widest, kWidestInterval / rho);
    // Near m = 0 the intervals start small enough for the deepest scale of the structure and
    // double until they reach the widest.
    const double deepest = std::max(zeta, s.top[NL - 1]);
    double width = std::min(widest, 0.05 / deepest);
    const double end = kDecayEnd / decay;
    if (!(end / widest + std::log2(widest / width) <= kMaxIntervals)) {
        result.failure = SoundFailure::TooMuchWork;
        return result;
    }
    if (top_layer && !half_space_integrals(zeta, rho, s.nu[0], integral)) return result;

    for (double lower = 0.0; lower < end;) {
        const double half = 0.5 * width;
        const double mid = lower + half;
        double partial[6] = {};
        for (int node = 0; node < 10; ++node) {
            const double x = node < 5 ? -kNodes[4 - node] : kNodes[node - 5];
            const double w = node < 5 ? kWeights[4 - node] : kWeights[node - 5];
            const double m = mid + half * x;
            ScaledConstants k;
            if (!scaled_layer_constants(m, s, k)) {
                result.failure = SoundFailure::Singular;
                return result;
            }
            double f[6];
            integrands(m, zeta, rho, j, s, k, f);
            if (top_layer) {
                half_space.beta[0] = 2.0 * s.nu[0] / (m * m);
                half_space.delta[0] = 1.0 / m;
                double g[6];
                integrands(m, zeta, rho, j, s, half_space, g);
                for (int i = 0; i < 6; ++i) f[i] -= g[i];
            }
            for (int i = 0; i < 6; ++i) partial[i] += w * f[i];
        }
        for (int i = 0; i < 6; ++i) integral[i] += half * partial[i];
        lower += width;
        width = std::min(widest, 2.0 * width);
    }
    const double q = Q, nu = s.nu[j], e = E(LAY);
    const double sz = -q * integral[0];
    const double sr = q * integral[1] - q * integral[4];
    const double st = 2.0 * nu * q * integral[2] + q * integral[4];
    const double trz = q * integral[5];
    const double w = -(1.0 + nu) / e * q * double(RADIUS) * integral[3];
    const double v[8] = {sz, st, sr, trz, w, (sz - nu * sr - nu * st) / e,
                         (st - nu * sz - nu * sr) / e, (sr - nu * st - nu * sz) / e};
    result.failure = SoundFailure::None;
    for (int i = 0; i < 8; ++i) {
        result.value[i] = v[i];
        if (!std::isfinite(v[i])) result.failure = SoundFailure::NotFinite;
    }
    return result;
}

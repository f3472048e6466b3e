#pragma once
// The linear system that fixes the layer constants A, B, C, D for one value of m: the
// interface depths, modulus ratios and decay factors, and the matrix entries. Shared by ABCD
// (full inversion with MATIN) and its fast form, so both solve the very same system.

#include <cmath>

#include "solver_tables.hpp"

namespace terl::classic {

inline constexpr int kInterfaces = kSolverLayers - 1;

struct InterfaceTerms {
    float lam[kInterfaces];    // depth of interface i over RADIUS
    float ratio[kInterfaces];  // E/(1 + nu) of the upper layer over that of the lower layer
    float decay[kInterfaces];  // exp(-2 m lam), never below exp(-85)
};

// Interface depths, ratios and decay factors for interfaces 1 .. NL - 1 (NL from 2 to 5).
inline void interface_terms(const float& m, const LayerTable& PR, const LayerTable& E,
                            const int& NL, const LayerTable& H, const float& RADIUS,
                            InterfaceTerms& terms) {
    constexpr float kMaxExponent = 85.0f;  // exp(-85) is still a normal single-precision value
    float depth = 0.0f;
    for (int i = 1; i <= NL - 1; ++i) {
        depth = float(double(depth) + double(H(i)));
        terms.lam[i - 1] = float(double(depth) / double(RADIUS));
    }
    for (int i = 1; i <= NL - 1; ++i) {
        terms.ratio[i - 1] = float(double(E(i)) * (1.0 + double(PR(i + 1))) /
                                   (double(E(i + 1)) * (1.0 + double(PR(i)))));
        const float two_m = 2.0f * m;
        const float t = float(double(two_m) * double(terms.lam[i - 1]));
        terms.decay[i - 1] = t <= kMaxExponent ? float(std::exp(-double(t)))
                                               : float(std::exp(-double(kMaxExponent)));
    }
}

// Calls put(row, column, value) for every entry of the system of order 4 NL - 2 that is not
// structurally zero (rows and columns from 1, in the order of the unknowns A1, B1, C1, D1,
// A2, ..., B and D of the bottom layer). The right-hand side is 1 in row 1 and 0 elsewhere.
template <typename Put>
void assemble_layer_system(const float& m, const LayerTable& PR, const int& NL,
                           const InterfaceTerms& terms, Put&& put) {
    const double md = m;

    // Surface: m times the vertical stress kernel is 1, the shear kernel vanishes.
    const double nu1 = PR(1);
    put(1, 1, float(md * md));
    put(1, 2, float(md * md));
    put(1, 3, float(-(1.0 - 2.0 * nu1) * md));
    put(1, 4, float((1.0 - 2.0 * nu1) * md));
    put(2, 1, float(md));
    put(2, 2, float(-md));
    put(2, 3, float(2.0 * nu1));
    put(2, 4, float(2.0 * nu1));

    // Interface i: upper kernel minus lower kernel (times the modulus ratio for the two
    // displacement rows), the whole condition multiplied by exp(-x). The bottom layer has no
    // A and C columns; its B and D follow the last upper layer's D.
    for (int i = 1; i <= NL - 1; ++i) {
        const float x = float(md * double(terms.lam[i - 1]));
        const double xd = x;
        const double e = terms.decay[i - 1];
        const double rr = terms.ratio[i - 1];
        const double nu = PR(i);
        const double nl = PR(i + 1);
        const bool bottom_below = i + 1 == NL;
        const int up = 4 * i - 3;  // column of A of the upper layer
        const int low_a = 4 * i + 1;
        const int low_b = bottom_below ? 4 * NL - 3 : 4 * i + 2;
        const int low_c = 4 * i + 3;
        const int low_d = bottom_below ? 4 * NL - 2 : 4 * i + 4;

        const auto row = [&](int r, double a_up, double b_up, double c_up, double d_up,
                             double a_low, double b_low, double c_low, double d_low) {
            put(r, up, float(a_up));
            put(r, up + 1, float(b_up));
            put(r, up + 2, float(c_up));
            put(r, up + 3, float(d_up));
            if (!bottom_below) put(r, low_a, float(a_low));
            put(r, low_b, float(b_low));
            if (!bottom_below) put(r, low_c, float(c_low));
            put(r, low_d, float(d_low));
        };
        row(4 * i - 1, md, md * e, xd - 1.0 + 2.0 * nu, (xd + 1.0 - 2.0 * nu) * e,
            -md, -md * e, -(xd - 1.0 + 2.0 * nl), -(xd + 1.0 - 2.0 * nl) * e);
        row(4 * i, md, -md * e, xd + 2.0 * nu, (2.0 * nu - xd) * e,
            -md, md * e, -(xd + 2.0 * nl), -(2.0 * nl - xd) * e);
        row(4 * i + 1, md, -md * e, xd - 2.0 + 4.0 * nu, -(xd + 2.0 - 4.0 * nu) * e,
            -md * rr, md * e * rr, -(xd - 2.0 + 4.0 * nl) * rr, (xd + 2.0 - 4.0 * nl) * e * rr);
        row(4 * i + 2, md, md * e, xd + 1.0, (xd - 1.0) * e,
            -md * rr, -md * e * rr, -(xd + 1.0) * rr, -(xd - 1.0) * e * rr);
    }
}

}  // namespace terl::classic

#pragma once
// The linear system that fixes the layer constants A, B, C, D for one value of m: the
// interface depths, modulus ratios and decay factors, and the matrix entries. Shared by ABCD
// (full inversion with MATIN) and its fast form, so both solve the very same system.

#include <cmath>
#include <cstring>

#include "solver_tables.hpp"

namespace terl::classic {

inline constexpr int kInterfaces = kSolverLayers - 1;

struct InterfaceTerms {
    float lam[kInterfaces];    // depth of interface i over RADIUS
    float ratio[kInterfaces];  // E/(1 + nu) of the upper layer over that of the lower layer
    float decay[kInterfaces];  // exp(-2 m lam), never below exp(-85)
};

// exp(-2 m lam), never below exp(-85).
inline float decay_factor(const float& m, const float& lam) {
    constexpr float kMaxExponent = 85.0f;  // exp(-85) is still a normal single-precision value
    const float two_m = 2.0f * m;
    const float t = float(double(two_m) * double(lam));
    return t <= kMaxExponent ? float(std::exp(-double(t))) : float(std::exp(-double(kMaxExponent)));
}

// Interface depths, ratios and decay factors for interfaces 1 .. NL - 1 (NL from 2 to 5).
inline void interface_terms(const float& m, const LayerTable& PR, const LayerTable& E,
                            const int& NL, const LayerTable& H, const float& RADIUS,
                            InterfaceTerms& terms) {
    float depth = 0.0f;
    for (int i = 1; i <= NL - 1; ++i) {
        depth = float(double(depth) + double(H(i)));
        terms.lam[i - 1] = float(double(depth) / double(RADIUS));
    }
    for (int i = 1; i <= NL - 1; ++i) {
        terms.ratio[i - 1] = float(double(E(i)) * (1.0 + double(PR(i + 1))) /
                                   (double(E(i + 1)) * (1.0 + double(PR(i)))));
        terms.decay[i - 1] = decay_factor(m, terms.lam[i - 1]);
    }
}

// Eight doubles and eight floats side by side: the systems of eight values of m are assembled
// lane by lane with the very operations of one. (Vectors go by reference: passed by value
// they would cross calls differently with and without AVX-512.)
using EightDoubles = double __attribute__((vector_size(64)));
using EightFloats = float __attribute__((vector_size(32)));

// v rounded to single precision, kept in double.
inline void round_to_float(double& v) { v = double(float(v)); }
inline void round_to_float(EightDoubles& v) {
    v = __builtin_convertvector(__builtin_convertvector(v, EightFloats), EightDoubles);
}

// v set to c (in every lane).
inline void set_everywhere(double& v, double c) { v = c; }
inline void set_everywhere(EightDoubles& v, double c) { v = EightDoubles{c, c, c, c, c, c, c, c}; }

namespace abcd_detail {

// The entries of the system, in double or eight doubles (Real): md is m, decay[i - 1] the
// decay factor of interface i (both in Real), and put(row, column, value) takes each entry
// not structurally zero before its rounding to float.
template <typename Real, typename Put>
void assemble_entries(const Real& md, const Real (&decay)[kInterfaces], const LayerTable& PR,
                      const int& NL, const InterfaceTerms& terms, Put&& put) {
    // Surface: m times the vertical stress kernel is 1, the shear kernel vanishes.
    const double nu1 = PR(1);
    put(1, 1, md * md);
    put(1, 2, md * md);
    put(1, 3, -(1.0 - 2.0 * nu1) * md);
    put(1, 4, (1.0 - 2.0 * nu1) * md);
    put(2, 1, md);
    put(2, 2, -md);
    Real two_nu1 = md;
    set_everywhere(two_nu1, 2.0 * nu1);
    put(2, 3, two_nu1);
    put(2, 4, two_nu1);

    // Interface i: upper kernel minus lower kernel (times the modulus ratio for the two
    // displacement rows), the whole condition multiplied by exp(-x). The bottom layer has no
    // A and C columns; its B and D follow the last upper layer's D.
    for (int i = 1; i <= NL - 1; ++i) {
        Real xd = md * double(terms.lam[i - 1]);
        round_to_float(xd);
        const Real e = decay[i - 1];
        const double rr = terms.ratio[i - 1];
        const double nu = PR(i);
        const double nl = PR(i + 1);
        const bool bottom_below = i + 1 == NL;
        const int up = 4 * i - 3;  // column of A of the upper layer
        const int low_a = 4 * i + 1;
        const int low_b = bottom_below ? 4 * NL - 3 : 4 * i + 2;
        const int low_c = 4 * i + 3;
        const int low_d = bottom_below ? 4 * NL - 2 : 4 * i + 4;

        const auto row = [&](int r, const Real& a_up, const Real& b_up, const Real& c_up,
                             const Real& d_up, const Real& a_low, const Real& b_low,
                             const Real& c_low, const Real& d_low) {
            put(r, up, a_up);
            put(r, up + 1, b_up);
            put(r, up + 2, c_up);
            put(r, up + 3, d_up);
            if (!bottom_below) put(r, low_a, a_low);
            put(r, low_b, b_low);
            if (!bottom_below) put(r, low_c, c_low);
            put(r, low_d, d_low);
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

}  // namespace abcd_detail

// Calls put(row, column, value) for every entry of the system of order 4 NL - 2 that is not
// structurally zero (rows and columns from 1, in the order of the unknowns A1, B1, C1, D1,
// A2, ..., B and D of the bottom layer). The right-hand side is 1 in row 1 and 0 elsewhere.
template <typename Put>
void assemble_layer_system(const float& m, const LayerTable& PR, const int& NL,
                           const InterfaceTerms& terms, Put&& put) {
    double decay[kInterfaces] = {};
    for (int i = 1; i <= NL - 1; ++i) decay[i - 1] = terms.decay[i - 1];
    abcd_detail::assemble_entries(double(m), decay, PR, NL, terms,
                                  [&put](int r, int c, double v) { put(r, c, float(v)); });
}

// The systems at eight values of m at once: put(row, column, values) takes the eight values
// of each entry that is not structurally zero, value k exactly what interface_terms and
// assemble_layer_system give at m[k].
template <typename Put>
void assemble_eight_layer_systems(const float (&m)[8], const LayerTable& PR, const LayerTable& E,
                                  const int& NL, const LayerTable& H, const float& RADIUS,
                                  Put&& put) {
    InterfaceTerms terms;
    interface_terms(m[0], PR, E, NL, H, RADIUS, terms);  // depths and ratios: the same for all
    // Whole vectors from arrays of floats: a vector put together lane by lane in memory would
    // wait on its eight stores.
    EightFloats lanes;
    std::memcpy(&lanes, m, sizeof lanes);
    const EightDoubles md = __builtin_convertvector(lanes, EightDoubles);
    EightDoubles decay[kInterfaces] = {};
    for (int i = 1; i <= NL - 1; ++i) {
        float factors[8];
        for (int k = 0; k < 8; ++k) factors[k] = decay_factor(m[k], terms.lam[i - 1]);
        std::memcpy(&lanes, factors, sizeof lanes);
        decay[i - 1] = __builtin_convertvector(lanes, EightDoubles);
    }
    abcd_detail::assemble_entries(md, decay, PR, NL, terms, [&put](int r, int c, const EightDoubles& v) {
        const EightFloats f = __builtin_convertvector(v, EightFloats);
        put(r, c, f);
    });
}

}  // namespace terl::classic

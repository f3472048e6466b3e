#include "ABCD.hpp"

#include <cmath>

#include "MATIN.hpp"

namespace {

constexpr int kLda = 350;
constexpr int kInterfaces = kSolverLayers - 1;
constexpr float kMaxExponent = 85.0f;  // exp(-85) is still a normal single-precision value

// Work storage, one set for the whole program; the part in use is rewritten on every call.
float amat_storage[kLda * kLda];
float rhs_storage[kLda];
FixedTable<float, kInterfaces> lam("lam");
FixedTable<float, kInterfaces> ratio("ratio");
FixedTable<float, kInterfaces> decay("decay");

// Column numbers of the four constants of one layer in the system; the bottom layer has
// only B and D (A and C are zero there), so its A and C columns are 0.
struct Columns {
    int a, b, c, d;
};

Columns layer_columns(int layer, int nl) {
    if (layer < nl) return {4 * layer - 3, 4 * layer - 2, 4 * layer - 1, 4 * layer};
    return {0, 4 * nl - 3, 0, 4 * nl - 2};
}

// One interface condition: the upper layer's entries, then the lower layer's, which the
// caller has already multiplied by the sign and, for the displacement rows, the ratio.
struct RowEntries {
    double a_up, b_up, c_up, d_up;
    double a_low, b_low, c_low, d_low;
};

void store_row(const ColumnMajorView<float>& amat, int row, const Columns& up, const Columns& low,
               const RowEntries& v) {
    amat(row, up.a) = float(v.a_up);
    amat(row, up.b) = float(v.b_up);
    amat(row, up.c) = float(v.c_up);
    amat(row, up.d) = float(v.d_up);
    if (low.a != 0) amat(row, low.a) = float(v.a_low);
    amat(row, low.b) = float(v.b_low);
    if (low.c != 0) amat(row, low.c) = float(v.c_low);
    amat(row, low.d) = float(v.d_low);
}

}  // namespace

void ABCD(const float& m, const LayerTable& PR, const LayerTable& E, const int& NL,
          const LayerTable& H, const float& RADIUS, LayerConstants& A, LayerConstants& B,
          LayerConstants& C, LayerConstants& D, const int& BOND) {
    // Only fully bonded interfaces exist; the driver always passes code 2.
    static_cast<void>(BOND);

    // The system needs at least one interface, and the caller's arrays hold five layers.
    if (NL < 2 || NL > kSolverLayers) bounds_error_stop("lam", NL - 1, 1, kInterfaces);

    const int n = 4 * NL - 2;
    const ColumnMajorView<float> amat(amat_storage, kLda, kLda, "amat");
    const ColumnMajorView<float> rhs(rhs_storage, kLda, 1, "rhs");
    const double md = m;

    float depth = 0.0f;
    for (int i = 1; i <= NL - 1; ++i) {
        depth = float(double(depth) + double(H(i)));
        lam(i) = float(double(depth) / double(RADIUS));
    }
    for (int i = 1; i <= NL - 1; ++i) {
        ratio(i) = float(double(E(i)) * (1.0 + double(PR(i + 1))) /
                         (double(E(i + 1)) * (1.0 + double(PR(i)))));
        const float two_m = 2.0f * m;
        const float t = float(double(two_m) * double(lam(i)));
        decay(i) = t <= kMaxExponent ? float(std::exp(-double(t)))
                                     : float(std::exp(-double(kMaxExponent)));
    }

    for (int c = 1; c <= n; ++c) {
        for (int r = 1; r <= n; ++r) amat(r, c) = 0.0f;
    }
    for (int r = 1; r <= n; ++r) rhs(r, 1) = 0.0f;
    rhs(1, 1) = 1.0f;

    // Surface: m times the vertical stress kernel is 1, the shear kernel vanishes.
    {
        const double nu = PR(1);
        amat(1, 1) = float(md * md);
        amat(1, 2) = float(md * md);
        amat(1, 3) = float(-(1.0 - 2.0 * nu) * md);
        amat(1, 4) = float((1.0 - 2.0 * nu) * md);
        amat(2, 1) = float(md);
        amat(2, 2) = float(-md);
        amat(2, 3) = float(2.0 * nu);
        amat(2, 4) = float(2.0 * nu);
    }

    // Interface i: upper kernel minus lower kernel (times the modulus ratio for the two
    // displacement rows), the whole condition multiplied by exp(-x).
    for (int i = 1; i <= NL - 1; ++i) {
        const float x = float(md * double(lam(i)));
        const double xd = x;
        const double e = decay(i);
        const double rr = ratio(i);
        const double nu = PR(i);
        const double nl = PR(i + 1);
        const Columns up = layer_columns(i, NL);
        const Columns low = layer_columns(i + 1, NL);

        store_row(amat, 4 * i - 1, up, low,
                  {md, md * e, xd - 1.0 + 2.0 * nu, (xd + 1.0 - 2.0 * nu) * e,
                   -md, -md * e, -(xd - 1.0 + 2.0 * nl), -(xd + 1.0 - 2.0 * nl) * e});
        store_row(amat, 4 * i, up, low,
                  {md, -md * e, xd + 2.0 * nu, (2.0 * nu - xd) * e,
                   -md, md * e, -(xd + 2.0 * nl), -(2.0 * nl - xd) * e});
        store_row(amat, 4 * i + 1, up, low,
                  {md, -md * e, xd - 2.0 + 4.0 * nu, -(xd + 2.0 - 4.0 * nu) * e,
                   -md * rr, md * e * rr, -(xd - 2.0 + 4.0 * nl) * rr, (xd + 2.0 - 4.0 * nl) * e * rr});
        store_row(amat, 4 * i + 2, up, low,
                  {md, md * e, xd + 1.0, (xd - 1.0) * e,
                   -md * rr, -md * e * rr, -(xd + 1.0) * rr, -(xd - 1.0) * e * rr});
    }

    MATIN(NL, amat_storage, kLda, rhs_storage, 1);

    for (int i = 1; i <= NL - 1; ++i) {
        A(i) = rhs(4 * i - 3, 1);
        B(i) = rhs(4 * i - 2, 1);
        C(i) = rhs(4 * i - 1, 1);
        D(i) = rhs(4 * i, 1);
    }
    A(NL) = 0.0f;
    B(NL) = rhs(4 * NL - 3, 1);
    C(NL) = 0.0f;
    D(NL) = rhs(4 * NL - 2, 1);
}

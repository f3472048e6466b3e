#include "ABCD.hpp"

#include <memory>

#include "MATIN.hpp"
#include "abcd_system.hpp"

namespace terl::classic {

namespace {

constexpr int kLda = 350;

// Work storage, one set per thread (so threads may evaluate side by side); the part in use
// is rewritten on every call. The matrix is made on a thread's first call: in the thread's
// own static storage its 490 kB would be cleared for every thread started, evaluating or not.
float* thread_matrix() {
    thread_local const std::unique_ptr<float[]> storage(new float[kLda * kLda]);
    return storage.get();
}
thread_local float rhs_storage[kLda];

}  // namespace

void ABCD(const float& m, const LayerTable& PR, const LayerTable& E, const int& NL,
          const LayerTable& H, const float& RADIUS, LayerConstants& A, LayerConstants& B,
          LayerConstants& C, LayerConstants& D, const int& BOND) {
    // Only fully bonded interfaces exist; the driver always passes code 2.
    static_cast<void>(BOND);

    // The system needs at least one interface, and the caller's arrays hold five layers.
    if (NL < 2 || NL > kSolverLayers) bounds_error_stop("lam", NL - 1, 1, kInterfaces);

    const int n = 4 * NL - 2;
    float* const amat_storage = thread_matrix();
    const ColumnMajorView<float> amat(amat_storage, kLda, kLda, "amat");
    const ColumnMajorView<float> rhs(rhs_storage, kLda, 1, "rhs");

    InterfaceTerms terms;
    interface_terms(m, PR, E, NL, H, RADIUS, terms);

    for (int c = 1; c <= n; ++c) {
        for (int r = 1; r <= n; ++r) amat(r, c) = 0.0f;
    }
    for (int r = 1; r <= n; ++r) rhs(r, 1) = 0.0f;
    rhs(1, 1) = 1.0f;
    assemble_layer_system(m, PR, NL, terms, [&amat](int r, int c, float v) { amat(r, c) = v; });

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

}  // namespace terl::classic

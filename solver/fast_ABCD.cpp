/*
 * Finds the constants A, B, C and D of each layer at one m by elimination on a system whose size
 * is a template parameter. fast_ABCD picks the instantiation from NL; solve_fixed_order assembles
 * the matrix, solves it and unpacks the solution by layer. If the solve fails, ABCD computes the
 * constants from the same arguments.
 */
#include "fast_ABCD.hpp"

#include "ABCD.hpp"
#include "layer_system.hpp"
#include "solve_layer_system.hpp"

namespace {

// N must be 4 NL - 2: four unknowns for each layer above the last, two for the last. The system is
// built from kLayers but unpacked with NL, so a mismatch would misread b.
template <int N>
void solve_fixed_order(const float& m, const LayerTable& PR, const LayerTable& E, const int& NL,
                       const LayerTable& H, const float& RADIUS, LayerConstantsAtM& out,
                       const int& BOND) {
    constexpr int kLayers = (N + 2) / 4;  // NL, known at compile time for this order
    InterfaceTerms terms;
    interface_terms(m, PR, E, kLayers, H, RADIUS, terms);
    float a[N][N] = {};
    float b[N] = {};
    b[0] = 1.0f;
    assemble_layer_system(m, PR, kLayers, terms,
                          [&a](int r, int c, float v) { a[r - 1][c - 1] = v; });

    if (solve_layer_system(a, b)) {
        // b now holds the solution, layer by layer. With NL = 3, layer 2 takes b[4] to b[7] and
        // the last layer b[8] and b[9].
        for (int i = 1; i <= NL - 1; ++i) {
            out.A[i - 1] = b[4 * i - 4];
            out.B[i - 1] = b[4 * i - 3];
            out.C[i - 1] = b[4 * i - 2];
            out.D[i - 1] = b[4 * i - 1];
        }
        // A and C of the last layer are not unknowns of the system, so its two entries are B and
        // D.
        out.A[NL - 1] = 0.0f;
        out.B[NL - 1] = b[4 * NL - 4];
        out.C[NL - 1] = 0.0f;
        out.D[NL - 1] = b[4 * NL - 3];
    } else {
        // A singular system: ABCD returns whatever MATIN leaves, so ask ABCD.
        LayerConstants A("A"), B("B"), C("C"), D("D");
        ABCD(m, PR, E, NL, H, RADIUS, A, B, C, D, BOND);
        for (int i = 1; i <= NL; ++i) {
            out.A[i - 1] = A(i);
            out.B[i - 1] = B(i);
            out.C[i - 1] = C(i);
            out.D[i - 1] = D(i);
        }
    }
    for (int i = NL; i < kSolverLayers; ++i) {  // no such layers: as ABCD leaves them, zero
        out.A[i] = out.B[i] = out.C[i] = out.D[i] = 0.0f;
    }
}

}  // namespace

void fast_ABCD(const float& m, const LayerTable& PR, const LayerTable& E, const int& NL,
               const LayerTable& H, const float& RADIUS, LayerConstantsAtM& constants,
               const int& BOND) {
    switch (NL) {
        case 2: solve_fixed_order<6>(m, PR, E, NL, H, RADIUS, constants, BOND); break;
        case 3: solve_fixed_order<10>(m, PR, E, NL, H, RADIUS, constants, BOND); break;
        case 4: solve_fixed_order<14>(m, PR, E, NL, H, RADIUS, constants, BOND); break;
        case 5: solve_fixed_order<18>(m, PR, E, NL, H, RADIUS, constants, BOND); break;
        default: bounds_error_stop("lam", NL - 1, 1, kInterfaces);  // as ABCD does
    }
}

/*
 * Finds the four constants of each layer at one, two or eight values of m by solving a linear
 * system of order 4 NL - 2. The switch on NL at each entry point picks a template instance, which
 * fixes the array sizes at compile time. Each instance assembles the system, solves it and copies
 * the solution into the caller's LayerConstantsAtM. What one solver cannot finish drops to the
 * next: from eight to two or one, and from there to ABCD.
 */
#include "fast_ABCD.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ABCD.hpp"
#include "abcd_system.hpp"
#include "kernels/dispatch.hpp"
#include "kernels/instruction_set.hpp"
#include "kernels/solve_layer_batch.hpp"
#include "kernels/solve_layer_system.hpp"

namespace terl::classic {

namespace {

// The inverse of N = 4 NL - 2: four unknowns a layer, but two for the last. N = 10 gives 12 / 4 =
// 3 layers.
template <int N>
constexpr int layers_of_order = (N + 2) / 4;

// The system at m, entry by entry through put(row, column, value) (from 1; the right-hand
// side is column N + 1), onto storage already zero.
template <int N, typename Put>
void assemble(const float& m, const LayerTable& PR, const LayerTable& E, const LayerTable& H,
              const float& RADIUS, Put put) {
    InterfaceTerms terms;
    interface_terms(m, PR, E, layers_of_order<N>, H, RADIUS, terms);
    put(1, N + 1, 1.0f);  // the right-hand side
    assemble_layer_system(m, PR, layers_of_order<N>, terms, put);
}

template <int N>
void assemble(const float& m, const LayerTable& PR, const LayerTable& E, const LayerTable& H,
              const float& RADIUS, LayerSystemColumns<N>& system) {
    system = LayerSystemColumns<N>{};
    // put counts from 1 and the arrays from 0, column first: put(1, N + 1, v) lands in
    // columns[N][0].
    assemble<N>(m, PR, E, H, RADIUS,
                [&system](int r, int c, float v) { system.columns[c - 1][r - 1] = v; });
}

// The constants from the solution b, in ABCD's arrangement; ABCD itself when the system
// was not solved (a singular system: ABCD returns whatever MATIN leaves).
template <int N>
void take_constants(bool solved, const float (&b)[N], const float& m, const LayerTable& PR,
                    const LayerTable& E, const LayerTable& H, const float& RADIUS, const int& BOND,
                    LayerConstantsAtM& out) {
    constexpr int NL = layers_of_order<N>;
    if (solved) {
        // The unknowns lie in the order A, B, C, D. With NL = 3, layer 1 takes b[0] to b[3], layer
        // 2 takes b[4] to b[7], and the last layer b[8] and b[9].
        for (int i = 1; i <= NL - 1; ++i) {
            out.A[i - 1] = b[4 * i - 4];
            out.B[i - 1] = b[4 * i - 3];
            out.C[i - 1] = b[4 * i - 2];
            out.D[i - 1] = b[4 * i - 1];
        }
        // The last layer's A and C are not unknowns of the system, so they are set here; its B and
        // D are the final two of b.
        out.A[NL - 1] = 0.0f;
        out.B[NL - 1] = b[4 * NL - 4];
        out.C[NL - 1] = 0.0f;
        out.D[NL - 1] = b[4 * NL - 3];
    } else {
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

template <int N>
void solve_one(const float& m, const LayerTable& PR, const LayerTable& E, const LayerTable& H,
               const float& RADIUS, const int& BOND, LayerConstantsAtM& out) {
    LayerSystemColumns<N> system;
    assemble(m, PR, E, H, RADIUS, system);
    float b[N];
    const bool solved = solve_layer_system(system, b);
    take_constants(solved, b, m, PR, E, H, RADIUS, BOND, out);
}

template <int N>
void solve_two(const float& m0, const float& m1, const LayerTable& PR, const LayerTable& E,
               const LayerTable& H, const float& RADIUS, const int& BOND, LayerConstantsAtM& out0,
               LayerConstantsAtM& out1) {
    LayerSystemColumns<N> system0;
    LayerSystemColumns<N> system1;
    assemble(m0, PR, E, H, RADIUS, system0);
    assemble(m1, PR, E, H, RADIUS, system1);
    float b0[N];
    float b1[N];
    bool solved[2];
    // Each system has its own flag, so a singular one goes to ABCD while the other keeps its
    // solution.
    solve_two_layer_systems(system0, system1, b0, b1, solved);
    take_constants(solved[0], b0, m0, PR, E, H, RADIUS, BOND, out0);
    take_constants(solved[1], b1, m1, PR, E, H, RADIUS, BOND, out1);
}

// The entries of a system of this order that assemble leaves alone (structural zeros), as
// (column, row) pairs: the same for every m and structure.
template <int N>
struct StructuralZeros {
    struct Entry {
        std::uint8_t column, row;
    };
    // Room for every entry of the N + 1 columns, so the list cannot overflow; only the first count
    // are set.
    Entry entries[(N + 1) * N];
    int count = 0;

    StructuralZeros() {
        bool written[N + 1][N] = {};
        written[N][0] = true;  // the right-hand side
        const LayerTable PR("PR");
        const InterfaceTerms terms{};
        // A trial assembly that records where put is called and drops the values, so m = 1 and the
        // zero terms serve only as fillers. The positions must not depend on the values: an entry
        // put here but skipped in a real assembly would stay uninitialised in the batch.
        assemble_layer_system(1.0f, PR, layers_of_order<N>, terms,
                              [&written](int r, int c, float) { written[c - 1][r - 1] = true; });
        for (int c = 0; c <= N; ++c) {
            for (int r = 0; r < N; ++r) {
                if (!written[c][r]) entries[count++] = {std::uint8_t(c), std::uint8_t(r)};
            }
        }
    }
};

// Zeros the entries of the batch that assemble leaves alone, about half of them: zeroing the
// whole batch first costs more.
template <int N>
void zero_structural_zeros(LayerSystemBatch<N>& batch) {
    // Built once for each order, on the first call, and only read afterwards; other threads wait
    // while it is constructed.
    static const StructuralZeros<N> zeros;
    for (int i = 0; i < zeros.count; ++i) {
        std::fill_n(batch.entries[zeros.entries[i].column][zeros.entries[i].row], kBatchSystems, 0.0f);
    }
}

// The batch's systems at eight values of m (assemble_eight_layer_systems) as a kernel: compiled
// for the instruction set that solves them, its vectors of eight doubles fill whole registers
// instead of pairs spilled to memory.
template <int N>
struct AssembleEight {
    template <InstructionSet kSet>
    static bool run(const float (&m)[kBatchSystems], const LayerTable& PR, const LayerTable& E,
                    const LayerTable& H, const float& RADIUS, LayerSystemBatch<N>& batch) {
        // The batch arrives uninitialised, so the structural zeros, the first row of the
        // right-hand side and the entries put by the assembly must together cover all of it.
        zero_structural_zeros(batch);
        std::fill_n(batch.entries[N][0], kBatchSystems, 1.0f);  // the right-hand side
        assemble_eight_layer_systems(m, PR, E, layers_of_order<N>, H, RADIUS,
                                     [&batch](int r, int c, const EightFloats& v) {
                                         std::memcpy(batch.entries[c - 1][r - 1], &v, sizeof v);
                                     });
        return true;
    }
};

template <int N>
void solve_eight(const float (&m)[kBatchSystems], const LayerTable& PR, const LayerTable& E,
                 const LayerTable& H, const float& RADIUS, const int& BOND,
                 LayerConstantsAtM* const (&out)[kBatchSystems]) {
    LayerSystemBatch<N> batch;
    run_kernel<AssembleEight<N>>(preferred_instruction_set(), m, PR, E, H, RADIUS, batch);
    float b[kBatchSystems][N];
    const std::uint32_t solved = solve_layer_batch(batch, b);
    // Those that left the batch, two at a time.
    int left[kBatchSystems];
    int n_left = 0;
    for (int k = 0; k < kBatchSystems; ++k) {
        // Bit k belongs to m[k]. With solved = 0xD7, bits 3 and 5 are clear, so left becomes {3,
        // 5} and one solve_two finishes both; with three left over, the third goes to solve_one.
        if ((solved >> k & 1) != 0) {
            take_constants(true, b[k], m[k], PR, E, H, RADIUS, BOND, *out[k]);
        } else {
            left[n_left++] = k;
        }
    }
    int i = 0;
    for (; i + 1 < n_left; i += 2) {
        // These start again from m, using nothing of the batch's work. A singular system reaches
        // ABCD only by this way, since the batch's own results are taken as solved.
        solve_two<N>(m[left[i]], m[left[i + 1]], PR, E, H, RADIUS, BOND, *out[left[i]], *out[left[i + 1]]);
    }
    if (i < n_left) solve_one<N>(m[left[i]], PR, E, H, RADIUS, BOND, *out[left[i]]);
}

}  // namespace

bool fast_ABCD_eight_available() {
    static const bool available = has_instruction_set(InstructionSet::kAvx2);
    return available;
}

// constants[k] receives the result for m[k], so the eight pointers must be valid and point to
// different objects.
void fast_ABCD_eight(const float (&m)[kBatchSystems], const LayerTable& PR, const LayerTable& E,
                     const int& NL, const LayerTable& H, const float& RADIUS,
                     LayerConstantsAtM* const (&constants)[kBatchSystems], const int& BOND) {
    switch (NL) {
        case 2: solve_eight<6>(m, PR, E, H, RADIUS, BOND, constants); break;
        case 3: solve_eight<10>(m, PR, E, H, RADIUS, BOND, constants); break;
        case 4: solve_eight<14>(m, PR, E, H, RADIUS, BOND, constants); break;
        case 5: solve_eight<18>(m, PR, E, H, RADIUS, BOND, constants); break;
        // NL - 1 is the number of interfaces, so NL = 1 is reported as subscript 0 of lam. The
        // call throws, which leaves the constants untouched and needs no break.
        default: bounds_error_stop("lam", NL - 1, 1, kInterfaces);
    }
}

void fast_ABCD(const float& m, const LayerTable& PR, const LayerTable& E, const int& NL,
               const LayerTable& H, const float& RADIUS, LayerConstantsAtM& constants,
               const int& BOND) {
    switch (NL) {
        case 2: solve_one<6>(m, PR, E, H, RADIUS, BOND, constants); break;
        case 3: solve_one<10>(m, PR, E, H, RADIUS, BOND, constants); break;
        case 4: solve_one<14>(m, PR, E, H, RADIUS, BOND, constants); break;
        case 5: solve_one<18>(m, PR, E, H, RADIUS, BOND, constants); break;
        default: bounds_error_stop("lam", NL - 1, 1, kInterfaces);  // as ABCD does
    }
}

void fast_ABCD_two(const float& m0, const float& m1, const LayerTable& PR, const LayerTable& E,
                   const int& NL, const LayerTable& H, const float& RADIUS,
                   LayerConstantsAtM& constants0, LayerConstantsAtM& constants1, const int& BOND) {
    // constants0 and constants1 must be different objects: the results for m0 are written first,
    // and those for m1 would replace them.
    switch (NL) {
        case 2: solve_two<6>(m0, m1, PR, E, H, RADIUS, BOND, constants0, constants1); break;
        case 3: solve_two<10>(m0, m1, PR, E, H, RADIUS, BOND, constants0, constants1); break;
        case 4: solve_two<14>(m0, m1, PR, E, H, RADIUS, BOND, constants0, constants1); break;
        case 5: solve_two<18>(m0, m1, PR, E, H, RADIUS, BOND, constants0, constants1); break;
        default: bounds_error_stop("lam", NL - 1, 1, kInterfaces);
    }
}

}  // namespace terl::classic

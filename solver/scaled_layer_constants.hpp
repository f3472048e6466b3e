#pragma once
// The layer constants for one value of m in double precision, with each layer's exponentials
// referred to that layer's own faces, so that no entry of the system grows with depth.
//
// In layer j (top face at depth lam(j-1), bottom face at lam(j), both over RADIUS) the
// transformed response is
//   exp(sb) [m alpha + (sb + k) gamma]  +  exp(-st) [m beta + (st + k') delta]
// with sb = m (lambda - lam(j)) <= 0 and st = m (lambda - lam(j-1)) >= 0, k and k' the
// constants of each kernel. These are the constants A, B, C, D of the single-precision system
// multiplied out: A = exp(-m lam(j)) (alpha - lam(j) gamma), C = exp(-m lam(j)) gamma,
// B = exp(m lam(j-1)) (beta - lam(j-1) delta), D = exp(m lam(j-1)) delta. The same surface,
// interface and bottom conditions fix them.

#include "solver_tables.hpp"

struct LayerStack {
    int NL = 0;
    double top[kSolverLayers] = {};     // depth of each layer's top face over RADIUS
    double bottom[kSolverLayers] = {};  // depth of its bottom face (unused for the bottom layer)
    double nu[kSolverLayers] = {};
    double ratio[kSolverLayers] = {};   // E/(1 + nu) of layer i over that of layer i + 1
};

// The stack of an NL-layer structure (NL 2 to 5) under a contact radius RADIUS (mm).
LayerStack layer_stack(const int& NL, const LayerTable& E, const LayerTable& PR,
                       const LayerTable& H, const float& RADIUS);

struct ScaledConstants {
    double alpha[kSolverLayers];
    double beta[kSolverLayers];
    double gamma[kSolverLayers];
    double delta[kSolverLayers];
};

// Solves the system of order 4 NL - 2 for m > 0 by elimination with partial pivoting.
// Returns false when it is singular or its solution is not finite.
bool scaled_layer_constants(double m, const LayerStack& stack, ScaledConstants& out);

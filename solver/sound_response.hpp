#pragma once
// The response of one point to one circular load from the same six Hankel integrals as FINAL,
// computed so that it holds at any depth: double precision, layer constants referred to each
// layer's own faces (no growing exponentials), and a quadrature whose intervals shrink with
// the depth of the point and the scales of the structure, carried on until the integrands have
// decayed to nothing. It is the yardstick that tells where the single-precision evaluation can
// be trusted, and what replaces it where it cannot.

#include "solver_tables.hpp"

// Why a sound response could not be formed.
enum class SoundFailure {
    None,
    Singular,   // the layer system has no finite solution at some m
    TooMuchWork,  // the integrands oscillate or decay too slowly for the work allowed: the
                  // point lies very far from the load, or the top layer is very thin for the
                  // contact radius
    NotFinite,  // a response is not finite
};

struct SoundResponse {
    // SigmaZ, SigmaT, SigmaR, TaoRZ (MPa), DispZ (mm), epZ, epT, epR, in the order of a
    // result row's columns 3 to 10.
    double value[8] = {};
    SoundFailure failure = SoundFailure::None;
};

// Depth Z > 0 and offset R >= 0 (mm) in layer LAY of an NL-layer structure (2 to 5 layers;
// E in MPa, PR, H in mm), under pressure Q (MPa) on a circle of radius RADIUS (mm).
SoundResponse sound_response(const float& Z, const float& R, const int& LAY, const int& NL,
                             const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                             const float& RADIUS, const float& Q);

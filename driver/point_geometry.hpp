#pragma once
// Where a wheel's load acts and which layer holds a point.

#include "solver_tables.hpp"

namespace terl::classic {

// Radius of the circle whose area is LOAD/Q: sqrt(LOAD/(pi*Q)) in single precision.
// In: LOAD (N), Q (MPa). Out: RADIUS (mm).
void contact_radius(const float& LOAD, const float& Q, float& RADIUS);

// Layer that holds depth Z (mm) in an NL-layer structure with thicknesses H (mm).
// Walks the interfaces from the top: layer j when d(j) - H(j) < Z <= d(j), where the running
// depth d(j) is stored in single precision and the difference is compared unrounded; below the
// last interface the bottom layer; a surface point (Z = 0) layer 1.
// A depth whose typed value is the sum of the typed thicknesses down to an interface (the
// shortest decimals of the floats, summed in double, within the rounding of that sum) is on
// that interface too, in layer j above it, whichever way the single-precision sum rounded.
// Out: LAY (unchanged when found is false: a depth that falls between two layers by rounding,
// or a negative depth), on_interface (Z equals the bottom of layer LAY, so the point is also
// evaluated in the layer below).
void find_layer(const float& Z, const int& NL, const LayerTable& H, int& LAY, bool& found,
                bool& on_interface);

}  // namespace terl::classic

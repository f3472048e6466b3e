#pragma once
// Refusals of input that the run cannot evaluate meaningfully. Each stops the run with a
// bad-input report on standard error naming the item, its value, the allowed range and the
// file, and exit status 3; nothing is evaluated after it.

#include "driver_tables.hpp"

// NL from 2 to 5 (the layers the solver handles); checked as soon as it is read.
void check_layer_count(const int& NL);

// NG(s) an even count from 2 to 10; checked as soon as it is read.
void check_gauss_count(const int& s, const GaussCounts& NG);

// XG(j, s) strictly between -1 and 1, so that no quadrature point falls on a break point;
// checked as soon as it is read.
void check_gauss_abscissa(const int& j, const int& s, const GaussTable& XG);

// NP from 0 to 50; checked as soon as it is read.
void check_point_count(const int& NP);

// The first stage of the deck: E(1..NL) > 0, -1 < PR(1..NL) <= 0.5, H(1..NL-1) > 0,
// LOAD > 0, Q > 0, and a contact radius that is a positive normal single-precision value.
void check_layers_and_load(const int& NL, const LayerTable& E, const LayerTable& PR,
                           const LayerTable& H, const float& LOAD, const float& Q);

// The points: ZLIST(i) >= 0 and RLIST(i) >= 0, each depth in a layer, and the result rows of
// the run (one per point and wheel, one more for each interface point; wheels = 0, 1 or 2)
// no more than the row-kind list holds.
void check_points(const int& NP, const PointTable& ZLIST, const PointTable& RLIST,
                  const int& NL, const LayerTable& H, const int& wheels);

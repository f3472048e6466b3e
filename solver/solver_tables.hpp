#pragma once
// Sizes and table types shared by the analysis driver and the solver. Every table is fixed in
// size, indexed from 1 and zero at start.

#include <array>

#include "fixed_table.hpp"

namespace terl::classic {

inline constexpr int kLayerCapacity = 10;    // room in the layer table
inline constexpr int kSolverLayers = 5;      // layers the solver handles (2 to 5)
inline constexpr int kGaussNodes = 10;       // nodes per Gauss set
inline constexpr int kGaussSets = 5;         // sets in the Gauss table (1 to 3 are read)
inline constexpr int kResultRows = 200;      // rows of the result table
inline constexpr int kResultColumns = 10;    // Z, R, SigmaZ, SigmaT, SigmaR, TaoRZ, DispZ, epZ, epT, epR
inline constexpr int kBesselZeros = 80;      // tabulated zeros of J0 and of J1
inline constexpr int kBreakPoints = 160;     // break points of one integration pass

using LayerTable = FixedTable<float, kLayerCapacity>;                 // E, PR, H
using GaussTable = FixedTable2<float, kGaussNodes, kGaussSets>;       // XG, WG (node, set)
using GaussCounts = FixedTable<int, kGaussSets>;                      // NG
using ResultTable = FixedTable2<float, kResultRows, kResultColumns>;  // RES (row, column)
using LayerConstants = FixedTable<float, kSolverLayers>;              // A, B, C, D per layer
using BesselZeros = FixedTable<float, kBesselZeros>;                  // zj0, zj1
using BreakPoints = FixedTable<float, kBreakPoints>;                  // bp

// One row of the result table: Z, R, SigmaZ, SigmaT, SigmaR, TaoRZ, DispZ, epZ, epT, epR.
using ResultRow = std::array<float, kResultColumns>;

}  // namespace terl::classic

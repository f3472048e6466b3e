#pragma once
// Sizes, fixed values and file names that only the analysis program knows.

#include "solver_tables.hpp"

namespace terl::classic {

inline constexpr int kPointCapacity = 50;  // evaluation points a deck may list
inline constexpr int kRowKinds = 30;       // entries of the row-kind list: result rows of one run

inline constexpr float kWheelSpacing = 310.0f;  // centre-to-centre distance of a dual pair, mm
inline constexpr float kPi = 3.1415927f;
inline constexpr int kBondFull = 2;  // interface code: fully bonded

// Logical units and the files they name, in the current working directory.
inline constexpr int kDeckUnit = 1;
inline constexpr int kGaussUnit = 27;
inline constexpr int kReportUnit = 47;
inline constexpr const char* kDeckFile = "TERLOMA.in";
inline constexpr const char* kGaussFile = "gauss.qua";
inline constexpr const char* kReportFile = "TERLOMA.out";

using PointTable = FixedTable<float, kPointCapacity>;  // ZLIST, RLIST
using RowKindList = FixedTable<int, kRowKinds>;        // KIND: 1 own layer, 2 layer below

}  // namespace terl::classic

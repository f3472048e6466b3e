#pragma once
// The records of the report and the console that the driver writes, each built from the
// output fields and returned as its characters without the line end. Nothing else knows the
// columns.

#include <string>
#include <vector>

#include "driver_tables.hpp"

namespace terl::classic {

// The six echo records in order: layer count, moduli, Poisson's ratios, thicknesses (each list
// six values a line, continuation lines from column 1), wheel load, tyre pressure.
std::vector<std::string> echo_records(const int& NL, const LayerTable& E, const LayerTable& PR,
                                      const LayerTable& H, const float& LOAD, const float& Q);

// The wheel configuration record of a single-wheel run and of a dual-wheel run.
std::string single_wheel_record();
std::string dual_wheel_record();

// The column heading of the result rows.
std::string heading_record();

// Result row `row` of RES; kind 2 marks the second evaluation of an interface point
// ("L" in column 9, distance one column narrower).
std::string result_record(const ResultTable& RES, const int& row, const int& kind);

// Console progress line of one evaluation: depth Z and distance R (mm) from the wheel's centre.
std::string progress_record(const float& Z, const float& R);

}  // namespace terl::classic

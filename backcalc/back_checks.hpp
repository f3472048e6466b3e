// The checks of one drop against its case, shared by the case's check and the fitter.
#pragma once

#include <string>

#include "terl/backcalc.hpp"

namespace terl::detail {

// A pressure or a force (one of them, > 0) and one positive deflection per sensor; item names
// the drop ("drops[3]").
void check_back_drop(const BackCase& c, const BackDrop& drop, const std::string& item);

// The case's layers, plate and sensors (not its drops).
void check_back_structure(const BackCase& c);

}  // namespace terl::detail

#pragma once
// The responses terlplot draws, each with its name, its unit and how to take it from a result.

#include <string>
#include <vector>

#include "terl/engine.hpp"

struct Response {
    std::string name;  // panel title, e.g. "SigmaZ" or "stress zz"
    std::string unit;  // axis unit, e.g. "MPa", "mm", "µε"
    double (*value)(const terl::PointResult&);  // in that unit
};

// A deck's eight: SigmaZ, SigmaR, SigmaT, TaoRZ, DispZ, epZ, epR, epT. The points lie on the
// x axis through the wheels, so R is x, T is y and TaoRZ is the xz shear (for a dual wheel the
// combined one, as terlfile --accurate reports it). Strains in microstrain.
std::vector<Response> classic_responses();

// A case's: the stress tensor (6), the strain tensor (6, microstrain, tensor shear
// components) and the displacement (3), in x, y, z.
std::vector<Response> tensor_responses();

// One response named on the command line for a plan view: a stress component "xx" .. "yz"
// (also "stress_xx"), "strain_xx" .. "strain_yz", or "disp_x", "disp_y", "disp_z". Nothing
// when the name is not one of these.
const Response* response_named(const std::string& name);

// The names response_named accepts, for messages.
std::string response_names();

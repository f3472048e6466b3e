// The verification cases of the accurate engine: each compares the engine with references
// that do not come from it (closed forms, the point-load limit, and high-precision quadrature
// tables made by the scripts under references/), and reports the worst error of each
// component relative to that component's largest magnitude in the case.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace terl::verification {

// The six axisymmetric responses compared (MPa, mm).
struct Axial {
    double sigma_z, sigma_r, sigma_t, tau_rz, u_z, u_r;
};
inline constexpr std::array<const char*, 6> kComponentNames = {"sigma_z", "sigma_r", "sigma_t",
                                                               "tau_rz",  "u_z",     "u_r"};

struct Sample {
    std::string where;
    Axial engine;
    Axial reference;
};

struct CaseResult {
    std::string name;
    std::string source;  // where the reference values come from
    std::vector<Sample> samples;
    // Worst |engine - reference| / (largest |reference| of the component in the case); a
    // component that is zero throughout is measured against the largest stress (or
    // displacement) of the case.
    std::array<double, 6> worst() const;
};

// Every case, evaluated with the given requested accuracy. references: folder of the tables.
std::vector<CaseResult> run_verification(double tolerance, const std::string& references);

}  // namespace terl::verification

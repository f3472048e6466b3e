#pragma once
// Random layered structures for the tests of the fast layer constants: 2 to 5 layers, moduli
// from 10 to 100 000 MPa, Poisson's ratios from -0.5 to 0.5 (one in ten incompressible),
// thicknesses from 1 to 3000 mm, contact radii from 50 to 300 mm.

#include <cmath>
#include <random>

#include "solver_tables.hpp"

using namespace terl::classic;

struct RandomStructure {
    int nl;
    LayerTable E{"E"}, PR{"PR"}, H{"H"};
    float radius;
};

inline RandomStructure random_structure(std::mt19937& gen) {
    std::uniform_int_distribution<int> layers(2, 5);
    std::uniform_real_distribution<float> log_modulus(1.0f, 5.0f);   // 10 .. 100 000 MPa
    std::uniform_real_distribution<float> ratio(-0.5f, 0.5f);
    std::uniform_real_distribution<float> log_thickness(0.0f, 3.5f);  // 1 .. 3000 mm
    std::uniform_real_distribution<float> radius(50.0f, 300.0f);
    std::bernoulli_distribution incompressible(0.1);
    RandomStructure s;
    s.nl = layers(gen);
    for (int i = 1; i <= s.nl; ++i) {
        s.E(i) = std::pow(10.0f, log_modulus(gen));
        s.PR(i) = incompressible(gen) ? 0.5f : ratio(gen);
        if (i < s.nl) s.H(i) = std::pow(10.0f, log_thickness(gen));
    }
    s.radius = radius(gen);
    return s;
}

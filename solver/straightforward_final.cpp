/*
 * Computes one result row from scratch. The break points of two integration passes are listed and
 * refined, each pass is integrated over m with the layer constants solved anew at each quadrature
 * point, and response_row combines the four integrals of the first pass with the two of the
 * second.
 */
#include "straightforward_final.hpp"

#include "ABCD.hpp"
#include "BESS.hpp"
#include "ROOTS.hpp"

namespace terl::classic {

using namespace final_integration;

namespace {

float bessel(float x, int order) {
    float value = 0.0f;
    BESS(x, value, order);
    return value;
}

}  // namespace

ResultRow straightforward_final_row(const float& Z, const float& R, const int& LAY, const int& NL,
                                    const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                                    const float& RADIUS, const float& Q, const GaussTable& XG,
                                    const GaussTable& WG, const GaussCounts& NG, const int& BOND) {
    // Comes first because LAY indexes PR, E and the four constant tables below.
    check_subscripts(LAY, XG, NG);

    // 1. Relative offset and depth.
    const float rho = float(double(R) / double(RADIUS));
    // Lengths are scaled by the load radius, which must not be zero: Z = 300 with RADIUS = 150
    // gives zeta = 2.
    const float zeta = float(double(Z) / double(RADIUS));
    const double nu = PR(LAY);

    // 2., 3. The break-point lists of both passes, refined.
    BreakPoints bp1("bp1");
    BreakPoints bp2("bp2");
    ROOTS(rho, bp1, 1);
    ROOTS(rho, bp2, 2);
    Refined fine1("fine1");
    Refined fine2("fine2");
    refine(bp1, fine1);
    refine(bp2, fine2);

    // The layer constants at one quadrature point, all layers, of which LAY's are used.
    LayerConstants A("A");
    LayerConstants B("B");
    LayerConstants C("C");
    LayerConstants D("D");
    // ABCD overwrites the four tables, captured by reference, at each m, so node_at must take
    // LAY's entries before the next call.
    const auto node = [&](float m) {
        ABCD(m, PR, E, NL, H, RADIUS, A, B, C, D, BOND);
        return node_at(m, zeta, rho, A(LAY), B(LAY), C(LAY), D(LAY));
    };

    // 4., 5. Both passes, each until its truncation rule holds.
    float pass1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    integrate(fine1, zeta, XG, WG, NG, pass1, [&](float m, double (&kernel)[4]) {
        const Node n = node(m);
        const float j0r = bessel(n.rm, 0);
        const float j1m = bessel(m, 1);
        pass1_kernels(n, rho, nu, j0r, j1m, kernel);
    });
    // The kernel's extent matches the array of its pass: two integrals here, four above.
    float pass2[2] = {0.0f, 0.0f};
    integrate(fine2, zeta, XG, WG, NG, pass2, [&](float m, double (&kernel)[2]) {
        const Node n = node(m);
        const float j1m = bessel(m, 1);
        const float j1r = bessel(n.rm, 1);
        pass2_kernels(n, rho, nu, j1m, j1r, kernel);
    });

    // 8. Responses and strains.
    return response_row(Z, R, Q, RADIUS, nu, E(LAY), pass1, pass2);
}

}  // namespace terl::classic

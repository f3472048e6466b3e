// The homogeneous half-space part of the layered solution, in closed form up to one smooth
// angular quadrature.
//
// For a uniform unit pressure on a disk of radius a, the half-space fields are combinations of
// the Hankel integrals (all with the factor a J1(m a) e^{-m z}):
//   P0  = int J0(m r) dm        Pz0 = int m J0(m r) dm
//   P1  = int J1(m r) dm        Pz1 = int m J1(m r) dm
//   Q0  = int J0(m r) / m dm    Q1  = int J1(m r) / m dm
// These equal integrals over the disk of the point-load kernels z/R^3, 1/R, ... ; with polar
// coordinates (rho, theta) about the point's projection, the rho integrals are elementary and
// the theta integral is smooth, so it is done by adaptive Gauss-Kronrod quadrature.
#pragma once

namespace terl::detail {

// The combinations the half-space fields need (z and r in mm, a the disk radius).
struct DiskIntegrals {
    double P0 = 0.0;     // dimensionless; 1/2 on the surface exactly at the edge
    double zPz0 = 0.0;   // z * Pz0
    double zPz1 = 0.0;   // z * Pz1
    double Q0 = 0.0;     // mm
    double Q1 = 0.0;     // mm
    double Q1_r = 0.0;   // Q1 / r (its limit P0 / 2 on the axis)
    double zP0 = 0.0;    // z * P0, mm
    double zP1 = 0.0;    // z * P1, mm
    double zP1_r = 0.0;  // z * P1 / r (its limit z Pz0 / 2 on the axis)
};

// tolerance: absolute, on the dimensionless integrals (lengths measured in units of a).
DiskIntegrals disk_integrals(double r, double z, double a, double tolerance);

// Unit-pressure half-space responses of a material with Poisson's ratio nu and shear modulus
// G, from the integrals above. Displacements in mm per MPa of pressure.
struct AxialFields {
    double sigma_z = 0.0;
    double sigma_r = 0.0;
    double sigma_t = 0.0;
    double tau_rz = 0.0;
    double u_z = 0.0;
    double u_r = 0.0;
};
AxialFields half_space_fields(const DiskIntegrals& d, double nu, double G);

}  // namespace terl::detail

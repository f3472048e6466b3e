#pragma once
// The six Hankel integrals of FINAL for a homogeneous half-space under the uniformly loaded
// circle, at relative depth zeta > 0 and relative offset rho >= 0. They are reduced to
// integrals over an angle of closed forms: with J0(x) = (1/pi) int cos(x cos t) dt and
// J1(x)/x = (1/pi) int cos(x cos t) sin^2 t dt (t from 0 to pi), every integral becomes
// int Re F_k(zeta - i rho cos t) w(t) dt, where
//   F_k(p) = int_0^inf J1(m) m^k exp(-p m) dm:
//   F_-1 = sqrt(1 + p^2) - p, F_0 = 1 - p / sqrt(1 + p^2), F_1 = (1 + p^2)^(-3/2),
//   F_2 = 3 p (1 + p^2)^(-5/2).
// The angle integrals are smooth but sharply peaked near the rim of the load close to the
// surface, and are evaluated adaptively.

// I1 to I6 of FINAL (before the factors of the pressure and the layer) for a half-space with
// Poisson's ratio nu. Returns false when the adaptive quadrature did not reach its tolerance.
bool half_space_integrals(double zeta, double rho, double nu, double (&integral)[6]);

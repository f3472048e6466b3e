#include "sound_response.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Layers {
    std::vector<float> e, pr, h;
};

struct Response {
    double sz, st, sr, trz, w, ez, et, er;
};

Response sound(const Layers& s, float z, float r, int lay, float radius, float q) {
    LayerTable E("E"), PR("PR"), H("H");
    for (std::size_t i = 0; i < s.e.size(); ++i) {
        E(int(i) + 1) = s.e[i];
        PR(int(i) + 1) = s.pr[i];
    }
    for (std::size_t i = 0; i < s.h.size(); ++i) H(int(i) + 1) = s.h[i];
    const SoundResponse out = sound_response(z, r, lay, int(s.e.size()), E, PR, H, radius, q);
    EXPECT_EQ(out.failure, SoundFailure::None) << "z " << z << " r " << r;
    const double* v = out.value;
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

// A uniform pressure q on a circle of radius a on a homogeneous half-space, on the axis at
// depth z (Love's closed forms).
Response half_space_axis(double z, double a, double q, double e, double nu) {
    const double s = std::sqrt(a * a + z * z);
    const double sz = -q * (1.0 - std::pow(z / s, 3));
    const double sr = -0.5 * q * ((1.0 + 2.0 * nu) - 2.0 * (1.0 + nu) * z / s + std::pow(z / s, 3));
    const double w = (1.0 + nu) * q / e * (a * a / s + (1.0 - 2.0 * nu) * (s - z));
    return {sz, sr, sr, 0.0, w, (sz - 2.0 * nu * sr) / e, (sr - nu * sz - nu * sr) / e,
            (sr - nu * sz - nu * sr) / e};
}

// A point load P on a homogeneous half-space (Boussinesq), at offset r and depth z.
Response point_load(double z, double r, double p, double e, double nu) {
    const double R = std::hypot(r, z);
    const double k = p / (2.0 * std::numbers::pi);
    const double sz = -3.0 * k * z * z * z / std::pow(R, 5);
    const double sr = -k * (3.0 * r * r * z / std::pow(R, 5) - (1.0 - 2.0 * nu) / (R * (R + z)));
    const double st = k * (1.0 - 2.0 * nu) * (z / (R * R * R) - 1.0 / (R * (R + z)));
    const double trz = -3.0 * k * r * z * z / std::pow(R, 5);
    const double w = k * (1.0 + nu) / e * (z * z / (R * R * R) + 2.0 * (1.0 - nu) / R);
    return {sz, st, sr, trz, w, (sz - nu * sr - nu * st) / e, (st - nu * sz - nu * sr) / e,
            (sr - nu * st - nu * sz) / e};
}

void expect_near(const Response& got, const Response& want, double stress, double disp,
                 double strain, const char* what) {
    EXPECT_NEAR(got.sz, want.sz, stress) << what;
    EXPECT_NEAR(got.st, want.st, stress) << what;
    EXPECT_NEAR(got.sr, want.sr, stress) << what;
    EXPECT_NEAR(got.trz, want.trz, stress) << what;
    EXPECT_NEAR(got.w, want.w, disp) << what;
    EXPECT_NEAR(got.ez, want.ez, strain) << what;
    EXPECT_NEAR(got.et, want.et, strain) << what;
    EXPECT_NEAR(got.er, want.er, strain) << what;
}

// Three identical layers with interfaces 15 and 40 contact radii deep are one half-space: on
// the axis the closed forms hold from just below the surface to far below the last interface,
// in both layers at each interface.
TEST(SoundResponse, IdenticalLayersAreAHalfSpaceAtAnyDepth) {
    const float a = 100.0f, q = 0.7f, e = 250.0f, nu = 0.35f;
    const Layers s{{e, e, e}, {nu, nu, nu}, {1500.0f, 2500.0f}};
    struct Case {
        float z;
        int lay;
    } cases[] = {{0.01f, 1}, {10.0f, 1},  {100.0f, 1}, {700.0f, 1},  {1500.0f, 1},
                 {1500.0f, 2}, {3000.0f, 2}, {4000.0f, 2}, {4000.0f, 3}, {9000.0f, 3}};
    for (const Case& c : cases) {
        const Response want = half_space_axis(c.z, a, q, e, nu);
        const Response got = sound(s, c.z, 0.0f, c.lay, a, q);
        // Relative to each response's size at the surface: q, 2 q a / E, q / E.
        expect_near(got, want, 1e-6 * q, 1e-6 * q * a / e, 1e-6 * q / e, "half-space axis");
    }
}

// Far from a small load the circle acts as a point load of the same force; the difference is
// of the order of (a / R)^2.
TEST(SoundResponse, FarFromASmallLoadIsTheBoussinesqPointLoad) {
    const float a = 10.0f, q = 0.8f, e = 500.0f, nu = 0.3f;
    const Layers s{{e, e}, {nu, nu}, {5000.0f}};
    const double force = q * std::numbers::pi * a * a;
    const float points[][2] = {{400.0f, 0.0f}, {300.0f, 300.0f}, {200.0f, 400.0f}, {600.0f, 250.0f}};
    for (const auto& p : points) {
        const Response want = point_load(p[0], p[1], force, e, nu);
        const Response got = sound(s, p[0], p[1], 1, a, q);
        const double R = std::hypot(p[0], p[1]);
        const double rel = 3.0 * (a / R) * (a / R);
        const double stress = rel * 3.0 * force / (2.0 * std::numbers::pi * R * R);
        expect_near(got, want, stress, rel * want.w, stress / e * 2.0, "point load");
    }
}

// Just below the surface outside the load, a half-space has SigmaZ = 0 and
// SigmaR = -SigmaT = (1 - 2 nu) q a^2 / (2 r^2).
TEST(SoundResponse, JustBelowTheSurfaceOutsideTheLoad) {
    const float a = 120.0f, q = 0.8f, e = 3000.0f, nu = 0.25f;
    const Layers s{{e, e, e}, {nu, nu, nu}, {200.0f, 300.0f}};
    for (float r : {150.0f, 240.0f, 600.0f}) {
        const Response got = sound(s, 0.001f, r, 1, a, q);
        const double sr = (1.0 - 2.0 * nu) * q * a * a / (2.0 * r * r);
        EXPECT_NEAR(got.sz, 0.0, 1e-4 * q) << r;
        EXPECT_NEAR(got.sr, sr, 1e-4 * q) << r;
        EXPECT_NEAR(got.st, -sr, 1e-4 * q) << r;
    }
}

// A bonded interface carries SigmaZ and TaoRZ across and moves both layers alike, so DispZ,
// epT and epR agree in the two layers; on the axis SigmaR = SigmaT. A stiff thin layer over
// soft thick ones, interfaces down to 25 contact radii.
TEST(SoundResponse, BondedInterfacesAndTheAxis) {
    const float a = 120.0f, q = 0.7f;
    const Layers s{{30000.0f, 400.0f, 3000.0f, 40.0f}, {0.2f, 0.45f, 0.3f, 0.5f},
                   {60.0f, 1800.0f, 1140.0f}};
    const float depths[] = {60.0f, 1860.0f, 3000.0f};
    for (int i = 0; i < 3; ++i) {
        for (float r : {0.0f, 100.0f, 400.0f}) {
            const Response up = sound(s, depths[i], r, i + 1, a, q);
            const Response low = sound(s, depths[i], r, i + 2, a, q);
            const double stress = 1e-7 * q;
            EXPECT_NEAR(up.sz, low.sz, stress) << depths[i] << " " << r;
            EXPECT_NEAR(up.trz, low.trz, stress) << depths[i] << " " << r;
            EXPECT_NEAR(up.w, low.w, 1e-7 * std::fabs(up.w)) << depths[i] << " " << r;
            const double strain = 1e-7 * std::max({std::fabs(up.ez), std::fabs(up.et), std::fabs(up.er)});
            EXPECT_NEAR(up.et, low.et, strain) << depths[i] << " " << r;
            EXPECT_NEAR(up.er, low.er, strain) << depths[i] << " " << r;
            if (r == 0.0f) {
                EXPECT_NEAR(up.sr, up.st, stress) << depths[i];
                EXPECT_NEAR(low.sr, low.st, stress) << depths[i];
                EXPECT_EQ(up.trz, 0.0);
            }
        }
    }
}

// A point whose integrals would need an endless quadrature is refused, not guessed.
TEST(SoundResponse, RefusesWhatItCannotIntegrate) {
    LayerTable E("E"), PR("PR"), H("H");
    E(1) = E(2) = 300.0f;
    PR(1) = PR(2) = 0.35f;
    H(1) = 100.0f;
    EXPECT_EQ(sound_response(50.0f, 1e11f, 1, 2, E, PR, H, 126.0f, 0.8f).failure,
              SoundFailure::TooMuchWork);
}

}  // namespace

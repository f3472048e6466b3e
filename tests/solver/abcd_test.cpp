#include "ABCD.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "error_stop.hpp"

using namespace terl::classic;

namespace {

struct Structure {
    std::vector<float> e;
    std::vector<float> pr;
    std::vector<float> h;  // one fewer than layers
    float radius;
};

struct Constants {
    std::vector<float> a, b, c, d;
};

Constants abcd(const Structure& s, float m) {
    LayerTable E("E"), PR("PR"), H("H");
    const int nl = int(s.e.size());
    for (int i = 1; i <= nl; ++i) {
        E(i) = s.e[i - 1];
        PR(i) = s.pr[i - 1];
    }
    for (int i = 1; i < nl; ++i) H(i) = s.h[i - 1];
    LayerConstants A("A"), B("B"), C("C"), D("D");
    const int bond = 2;
    ABCD(m, PR, E, nl, H, s.radius, A, B, C, D, bond);
    Constants out;
    for (int i = 1; i <= nl; ++i) {
        out.a.push_back(A(i));
        out.b.push_back(B(i));
        out.c.push_back(C(i));
        out.d.push_back(D(i));
    }
    return out;
}

// |value - expected| within half a unit of the third significant digit of expected.
void expect_three_digits(float value, double expected, const char* what) {
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 2);
    EXPECT_NEAR(value, expected, 0.5 * unit) << what;
}

// The worked two-layer case: PR (0.35, 0.40), E (1000, 100) MPa, H(1) = RADIUS = 150 mm,
// m = 1, so lam = 1, ratio = 1400/135 and decay = exp(-2).
TEST(Abcd, WorkedTwoLayerCase) {
    const Constants k = abcd({{1000, 100}, {0.35f, 0.40f}, {150}, 150}, 1.0f);
    expect_three_digits(k.a[0], -1.16, "A(1)");
    expect_three_digits(k.b[0], 1.51, "B(1)");
    expect_three_digits(k.c[0], 0.828, "C(1)");
    expect_three_digits(k.d[0], 2.99, "D(1)");
    EXPECT_EQ(k.a[1], 0.0f);
    expect_three_digits(k.b[1], 0.498, "B(2)");
    EXPECT_EQ(k.c[1], 0.0f);
    expect_three_digits(k.d[1], 0.501, "D(2)");
}

// Identical layers form a homogeneous half-space: A = C = 0, B = 2 nu / m^2, D = 1 / m in
// every layer. The bottom layer's B and D drift with the smallest decay factor (here at
// least about 1e-3), so they get a wider tolerance.
TEST(Abcd, IdenticalLayersGiveHalfSpaceConstants) {
    const float nu = 0.35f;
    for (int nl = 2; nl <= 5; ++nl) {
        Structure s{std::vector<float>(nl, 300.0f), std::vector<float>(nl, nu),
                    std::vector<float>(nl - 1, 50.0f), 150.0f};
        for (float m : {0.05f, 0.3f, 1.0f, 2.5f}) {
            const Constants k = abcd(s, m);
            const double b = 2.0 * nu / (double(m) * m);
            const double d = 1.0 / m;
            for (int i = 0; i < nl; ++i) {
                const double tol = i == nl - 1 ? 1e-3 : 1e-4;
                EXPECT_NEAR(k.a[i] * m * m, 0.0, 1e-5) << "NL " << nl << " m " << m << " A(" << i + 1 << ")";
                EXPECT_NEAR(k.c[i] * m, 0.0, 1e-5) << "NL " << nl << " m " << m << " C(" << i + 1 << ")";
                EXPECT_NEAR(k.b[i], b, tol * b) << "NL " << nl << " m " << m << " B(" << i + 1 << ")";
                EXPECT_NEAR(k.d[i], d, tol * d) << "NL " << nl << " m " << m << " D(" << i + 1 << ")";
            }
        }
    }
}

// The four transformed kernels of one layer at relative depth lam, each multiplied by
// exp(-m lam) so that deep interfaces stay in range (the exact exponentials, no cap).
struct Kernels {
    long double vertical_stress, shear, vertical_disp, radial_disp;
};

Kernels kernels(long double a, long double b, long double c, long double d, long double nu,
                long double m, long double lam) {
    const long double x = m * lam;
    const long double up = 1.0L;               // exp(x) * exp(-x)
    const long double down = std::exp(-2 * x);  // exp(-x) * exp(-x)
    return {up * (m * a + (x - 1 + 2 * nu) * c) + down * (m * b + (x + 1 - 2 * nu) * d),
            up * (m * a + (x + 2 * nu) * c) - down * (m * b + (x - 2 * nu) * d),
            up * (m * a + (x - 2 + 4 * nu) * c) - down * (m * b + (x + 2 - 4 * nu) * d),
            up * (m * a + (x + 1) * c) + down * (m * b + (x - 1) * d)};
}

// The constants of general structures satisfy the physical conditions they stand for: unit
// transformed load without shear at the surface, and at every bonded interface equal
// vertical and shear stress and equal displacements (the displacement kernels carry
// (1 + nu) / E of their layer).
TEST(Abcd, ConstantsSatisfySurfaceAndInterfaceConditions) {
    const Structure structures[] = {
        {{1000, 100}, {0.35f, 0.40f}, {150}, 150},
        {{5000, 500, 100}, {0.35f, 0.35f, 0.40f}, {100, 250}, 100},
        {{300, 300, 3000, 80}, {0.25f, 0.45f, 0.30f, 0.40f}, {40, 120, 200}, 126},  // equal E, different nu
        {{12000, 2500, 400, 9000, 60}, {0.30f, 0.35f, 0.40f, 0.20f, 0.45f}, {60, 80, 150, 300}, 110},
        {{100, 4000}, {0.5f, 0.35f}, {200}, 150},  // nu = 0.5 at the surface
    };
    for (const Structure& s : structures) {
        const int nl = int(s.e.size());
        float total = 0.0f;
        for (float h : s.h) total += h;
        // Up to decay factors of exp(-6) at the deepest interface: single precision loses
        // the bottom layer's constants as that factor falls much further.
        const float m_deep = 3.0f * s.radius / total;
        for (float m : {0.02f, 0.3f, m_deep}) {
            const Constants k = abcd(s, m);
            auto layer = [&](int i, long double lam) {
                return kernels(k.a[i], k.b[i], k.c[i], k.d[i], s.pr[i], m, lam);
            };
            const Kernels top = layer(0, 0.0L);
            EXPECT_NEAR(double(m * top.vertical_stress), 1.0, 1e-5) << "NL " << nl << " m " << m;
            EXPECT_NEAR(double(m * top.shear), 0.0, 1e-5) << "NL " << nl << " m " << m;

            long double depth = 0.0L;
            for (int i = 0; i < nl - 1; ++i) {
                depth += s.h[i];
                const long double lam = depth / s.radius;
                const Kernels up = layer(i, lam);
                const Kernels low = layer(i + 1, lam);
                const long double up_factor = (1 + (long double)s.pr[i]) / s.e[i];
                const long double low_factor = (1 + (long double)s.pr[i + 1]) / s.e[i + 1];
                // Scale of the terms at this interface, for a relative tolerance.
                const long double scale = std::fabs(m * k.a[i]) + std::fabs(m * k.b[i]) * std::exp(-2 * m * lam) +
                                          std::fabs(k.c[i]) * (1 + m * lam) +
                                          std::fabs(k.d[i]) * (1 + m * lam) * std::exp(-2 * m * lam);
                const double tol = double(2e-5L * scale);
                const char* where = "interface";
                EXPECT_NEAR(double(up.vertical_stress), double(low.vertical_stress), tol)
                    << where << " " << i + 1 << " NL " << nl << " m " << m << " vertical stress";
                EXPECT_NEAR(double(up.shear), double(low.shear), tol)
                    << where << " " << i + 1 << " NL " << nl << " m " << m << " shear";
                EXPECT_NEAR(double(up_factor * up.vertical_disp), double(low_factor * low.vertical_disp),
                            tol * double(up_factor))
                    << where << " " << i + 1 << " NL " << nl << " m " << m << " vertical displacement";
                EXPECT_NEAR(double(up_factor * up.radial_disp), double(low_factor * low.radial_disp),
                            tol * double(up_factor))
                    << where << " " << i + 1 << " NL " << nl << " m " << m << " radial displacement";
            }
            EXPECT_EQ(k.a[nl - 1], 0.0f);
            EXPECT_EQ(k.c[nl - 1], 0.0f);
        }
    }
}

TEST(Abcd, LayerCountOutsideTwoToFiveStops) {
    for (int nl : {1, 6}) {
        std::vector<float> e(nl, 100.0f), pr(nl, 0.3f), h(nl, 50.0f);
        try {
            abcd({e, pr, h, 150.0f}, 1.0f);
            ADD_FAILURE() << "no stop, NL " << nl;
        } catch (const ErrorStopped& stop) {
            EXPECT_EQ(stop.status, StopStatus::ArrayBounds) << "NL " << nl;
            EXPECT_NE(stop.message.find("array bounds"), std::string::npos) << stop.message;
        }
    }
}

}  // namespace

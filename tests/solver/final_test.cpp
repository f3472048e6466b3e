#include "FINAL.hpp"
#include "final_console_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "error_stop.hpp"
#include "field_format.hpp"
#include "reference_math.hpp"
#include "support/closed_forms.hpp"
#include "support/test_files.hpp"

using namespace terl::classic;

namespace {

struct Structure {
    std::vector<float> e;
    std::vector<float> pr;
    std::vector<float> h;  // one fewer than layers
    float radius;
};

struct Row {
    float sigma_z, sigma_t, sigma_r, tao_rz, disp_z, ep_z, ep_t, ep_r;
    std::string console;
};

class FinalTest : public testing::Test {
protected:
    void SetUp() override { reference::fill_gauss_table(10, XG, WG, NG); }

    void load(const Structure& s) {
        nl = int(s.e.size());
        for (int i = 1; i <= nl; ++i) {
            E(i) = s.e[i - 1];
            PR(i) = s.pr[i - 1];
        }
        for (int i = 1; i < nl; ++i) H(i) = s.h[i - 1];
        radius = s.radius;
    }

    // One call with the console captured; returns the filled row.
    Row evaluate(const Structure& s, float z, float r, int lay, float q, int irow = 1) {
        load(s);
        testing::internal::CaptureStdout();
        FINAL(z, r, lay, nl, E, PR, H, radius, q, XG, WG, NG, bond, irow, RES);
        std::fflush(stdout);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(RES(irow, 1), z);
        EXPECT_EQ(RES(irow, 2), r);
        return {RES(irow, 3), RES(irow, 4), RES(irow, 5), RES(irow, 6), RES(irow, 7),
                RES(irow, 8), RES(irow, 9), RES(irow, 10), console};
    }

    GaussTable XG{"XG"}, WG{"WG"};
    GaussCounts NG{"NG"};
    LayerTable E{"E"}, PR{"PR"}, H{"H"};
    ResultTable RES{"RES"};
    int nl = 0;
    float radius = 0.0f;
    int bond = 2;
};

using terl_test::half_space_axis;
using terl_test::HalfSpaceAxis;

const float kQ = 0.7f;
const float kNu = 0.35f;
const Structure kHomogeneous{{200, 200}, {kNu, kNu}, {300}, 150};

TEST_F(FinalTest, HalfSpaceOnTheAxisAtDepthRadius) {
    const Row row = evaluate(kHomogeneous, 150.0f, 0.0f, 1, kQ);
    const HalfSpaceAxis exact = half_space_axis(kQ, 150, 200, kNu, 150);
    // The values quoted for this case: -Q (1 - 2^-1.5) and (1 + nu) Q a / E (1/sqrt2 + (1 - 2nu)(sqrt2 - 1)).
    EXPECT_NEAR(exact.sigma_z, -0.646 * kQ, 1e-3 * kQ);
    EXPECT_NEAR(row.sigma_z, exact.sigma_z, 0.01 * std::fabs(exact.sigma_z));
    EXPECT_NEAR(row.disp_z, exact.u_z, 0.01 * exact.u_z);
    EXPECT_NEAR(row.sigma_r, row.sigma_t, 2e-5 * kQ);
}

// Points in both layers of a homogeneous two-layer structure (interface at 300 mm). Close
// to the surface and far down the two passes stop at different m, so SigmaR and SigmaT
// agree only to the truncation error there.
TEST_F(FinalTest, HalfSpaceStressesDisplacementAndStrainsOnTheAxis) {
    const struct {
        float z;
        int lay;
        double sigma_r_vs_t;
    } cases[] = {
        {75, 1, 1e-3}, {150, 1, 2e-5}, {300, 1, 2e-5}, {300, 2, 2e-5}, {450, 2, 1e-3}, {600, 2, 1e-3},
    };
    const double strain_scale = (1 + kNu) * kQ / 200.0;
    for (const auto& c : cases) {
        const Row row = evaluate(kHomogeneous, c.z, 0.0f, c.lay, kQ);
        const HalfSpaceAxis exact = half_space_axis(kQ, 150, 200, kNu, c.z);
        const std::string where = "z " + std::to_string(c.z) + " layer " + std::to_string(c.lay);
        EXPECT_NEAR(row.sigma_z, exact.sigma_z, 2.5e-3 * kQ) << where;
        EXPECT_NEAR(row.sigma_r, exact.sigma_r, 2.5e-3 * kQ) << where;
        EXPECT_NEAR(row.sigma_t, exact.sigma_r, 2.5e-3 * kQ) << where;
        EXPECT_NEAR(row.sigma_r, row.sigma_t, c.sigma_r_vs_t * kQ) << where;
        EXPECT_NEAR(row.disp_z, exact.u_z, 1e-3 * exact.u_z) << where;
        EXPECT_NEAR(row.ep_z, exact.eps_z, 2.5e-3 * strain_scale) << where;
        EXPECT_NEAR(row.ep_r, exact.eps_r, 2.5e-3 * strain_scale) << where;
        EXPECT_NEAR(row.ep_t, exact.eps_r, 2.5e-3 * strain_scale) << where;
        EXPECT_EQ(row.tao_rz, 0.0f) << where;
    }
}

// At the surface the integral is truncated at m = 150, so the exact values -Q and
// 2 (1 - nu^2) Q a / E are only approached.
TEST_F(FinalTest, SurfaceCentreOfHalfSpace) {
    const Row row = evaluate(kHomogeneous, 0.0f, 0.0f, 1, kQ);
    EXPECT_NEAR(row.sigma_z, -kQ, 1e-3 * kQ);
    EXPECT_NEAR(row.disp_z, terl_test::half_space_surface(kQ, 150, 200, kNu, 0).u_z, 1e-3 * row.disp_z);
    EXPECT_EQ(row.tao_rz, 0.0f);
}

// Off the axis: Boussinesq's point-load solution (vertical stress, shear stress, vertical
// and radial displacement; z downward, tension positive) summed over the loaded circle in
// long double: Gauss-Legendre across the radius of the load, the trapezoid rule (exact for
// a periodic analytic integrand) around it. The shear stress and the radial displacement
// of each element are projected onto the radial direction of the field point.
struct PointLoadSums {
    long double sigma_z, tao_rz, w, u_r;
};

PointLoadSums point_load_sums(double q, double a, double e, double nu, long double r, long double z) {
    GaussTable xg("xg"), wg("wg");
    GaussCounts ng("ng");
    reference::fill_gauss_table(10, xg, wg, ng);
    constexpr int kPanels = 8;    // radial panels of 10 Gauss nodes
    constexpr int kAngles = 512;  // trapezoid points around the circle
    const long double pi = reference::kPi;
    PointLoadSums sum{0, 0, 0, 0};
    for (int panel = 0; panel < kPanels; ++panel) {
        const long double lo = a * panel / (long double)kPanels, hi = a * (panel + 1) / (long double)kPanels;
        for (int node = 1; node <= 10; ++node) {
            const long double s = (hi - lo) / 2 * xg(node, 1) + (hi + lo) / 2;
            const long double ws = (hi - lo) / 2 * wg(node, 1);
            for (int k = 0; k < kAngles; ++k) {
                const long double phi = 2 * pi * k / kAngles;
                const long double dp = q * s * ws * (2 * pi / kAngles);
                const long double dx = r - s * std::cos(phi);
                const long double dy = -s * std::sin(phi);
                const long double R2 = dx * dx + dy * dy + z * z;
                const long double R = std::sqrt(R2);
                const long double R5 = R2 * R2 * R;
                sum.sigma_z += -3 * dp / (2 * pi) * z * z * z / R5;
                sum.tao_rz += -3 * dp / (2 * pi) * dx * z * z / R5;
                sum.w += dp * (1 + nu) / (2 * pi * e * R) * (2 * (1 - nu) + z * z / R2);
                sum.u_r += dp * (1 + nu) / (2 * pi * e) * (dx * z / (R2 * R) - (1 - 2 * nu) * dx / (R * (R + z)));
            }
        }
    }
    return sum;
}

// The strains follow from the displacements (epT = u_r / r, epR and epZ by central
// differences), the horizontal stresses from the strains by Hooke's law.
struct OffAxis {
    double sigma_z, sigma_t, sigma_r, tao_rz, disp_z, ep_z, ep_t, ep_r;
};

OffAxis half_space_off_axis(double q, double a, double e, double nu, double r, double z) {
    const long double h = 1e-2L;
    const PointLoadSums at = point_load_sums(q, a, e, nu, r, z);
    const long double ep_r = (point_load_sums(q, a, e, nu, r + h, z).u_r - point_load_sums(q, a, e, nu, r - h, z).u_r) / (2 * h);
    const long double ep_z = (point_load_sums(q, a, e, nu, r, z + h).w - point_load_sums(q, a, e, nu, r, z - h).w) / (2 * h);
    const long double ep_t = at.u_r / r;
    const long double lame = e * nu / ((1 + nu) * (1 - 2 * nu));
    const long double shear = e / (2 * (1 + nu));
    const long double volume = ep_r + ep_t + ep_z;
    return {double(at.sigma_z), double(lame * volume + 2 * shear * ep_t), double(lame * volume + 2 * shear * ep_r),
            double(at.tao_rz), double(at.w), double(ep_z), double(ep_t), double(ep_r)};
}

TEST_F(FinalTest, HalfSpaceOffTheAxis) {
    const struct {
        float r, z;
        int lay;
    } cases[] = {{75, 150, 1}, {150, 150, 1}, {155, 300, 1}, {300, 150, 1}, {200, 450, 2}, {600, 300, 2}};
    const double strain_scale = (1 + kNu) * kQ / 200.0;
    for (const auto& c : cases) {
        const Row row = evaluate(kHomogeneous, c.z, c.r, c.lay, kQ);
        const OffAxis exact = half_space_off_axis(kQ, 150, 200, kNu, c.r, c.z);
        const std::string where = "r " + std::to_string(c.r) + " z " + std::to_string(c.z);
        EXPECT_NEAR(row.sigma_z, exact.sigma_z, 1e-3 * kQ) << where;
        EXPECT_NEAR(row.sigma_t, exact.sigma_t, 1e-3 * kQ) << where;
        EXPECT_NEAR(row.sigma_r, exact.sigma_r, 1e-3 * kQ) << where;
        EXPECT_NEAR(row.tao_rz, exact.tao_rz, 1e-3 * kQ) << where;
        EXPECT_NEAR(row.disp_z, exact.disp_z, 3e-4 * exact.disp_z) << where;
        EXPECT_NEAR(row.ep_z, exact.ep_z, 1e-3 * strain_scale) << where;
        EXPECT_NEAR(row.ep_t, exact.ep_t, 1e-3 * strain_scale) << where;
        EXPECT_NEAR(row.ep_r, exact.ep_r, 1e-3 * strain_scale) << where;
    }
}

const Structure kThreeLayers{{3000, 300, 50}, {0.35f, 0.35f, 0.40f}, {100, 250}, 126.15663f};

TEST_F(FinalTest, NoShearOnTheAxis) {
    const struct {
        float z;
        int lay;
    } cases[] = {{0, 1}, {50, 1}, {100, 1}, {100, 2}, {200, 2}, {350, 3}, {900, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(evaluate(kThreeLayers, c.z, 0.0f, c.lay, 0.8f).tao_rz, 0.0f) << "z " << c.z;
    }
}

// A point on an interface evaluated with the layer above and with the layer below: bonding
// makes the vertical and shear stress, the vertical displacement and the horizontal
// strains continuous, while the horizontal stresses and the vertical strain jump.
TEST_F(FinalTest, InterfacePointAgreesAboveAndBelow) {
    const struct {
        float z;
        float r;
        int upper;
    } cases[] = {{100, 0, 1}, {100, 155, 1}, {350, 0, 2}, {350, 155, 2}};
    for (const auto& c : cases) {
        const Row up = evaluate(kThreeLayers, c.z, c.r, c.upper, 0.8f);
        const Row low = evaluate(kThreeLayers, c.z, c.r, c.upper + 1, 0.8f);
        const std::string where = "z " + std::to_string(c.z) + " r " + std::to_string(c.r);
        const double stress = 1e-3 * 0.8;
        const double strain = 1e-3 * std::max(std::fabs(up.ep_r), std::fabs(up.ep_t));
        EXPECT_NEAR(up.sigma_z, low.sigma_z, stress) << where;
        EXPECT_NEAR(up.tao_rz, low.tao_rz, stress) << where;
        EXPECT_NEAR(up.disp_z, low.disp_z, 1e-4 * std::fabs(up.disp_z)) << where;
        EXPECT_NEAR(up.ep_t, low.ep_t, strain) << where;
        EXPECT_NEAR(up.ep_r, low.ep_r, strain) << where;
        EXPECT_GT(std::fabs(up.sigma_r - low.sigma_r), 0.05 * std::fabs(up.sigma_r)) << where;
        EXPECT_GT(std::fabs(up.sigma_t - low.sigma_t), 0.05 * std::fabs(up.sigma_t)) << where;
        EXPECT_GT(std::fabs(up.ep_z - low.ep_z), 0.05 * std::fabs(up.ep_z)) << where;
    }
}

// A thin stiff top layer over softer ones (moduli 50 : 5 : 1) bends: tension at the bottom
// of the top layer, vertical compression on top of the subgrade.
TEST_F(FinalTest, StiffTopLayerSigns) {
    const Structure s{{5000, 500, 100}, {0.35f, 0.35f, 0.40f}, {100, 250}, 100};
    const Row bottom_of_top = evaluate(s, 100.0f, 0.0f, 1, 0.7f);
    EXPECT_LT(bottom_of_top.sigma_z, 0.0f);
    EXPECT_GT(bottom_of_top.sigma_t, 0.0f);
    EXPECT_GT(bottom_of_top.sigma_r, 0.0f);
    EXPECT_GT(bottom_of_top.ep_t, 0.0f);
    EXPECT_GT(bottom_of_top.ep_r, 0.0f);
    const Row top_of_subgrade = evaluate(s, 350.0f, 0.0f, 3, 0.7f);
    EXPECT_LT(top_of_subgrade.ep_z, 0.0f);
    EXPECT_LT(top_of_subgrade.sigma_z, 0.0f);
}

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool same_bits(int a, int b) { return a == b; }

template <typename Table>
bool bitwise_equal(const Table& a, const Table& b, int size) {
    for (int i = 1; i <= size; ++i) {
        if (!same_bits(a(i), b(i))) return false;
    }
    return true;
}

template <typename Table>
bool bitwise_equal(const Table& a, const Table& b, int rows, int cols, int skip_row = 0) {
    for (int j = 1; j <= cols; ++j) {
        for (int i = 1; i <= rows; ++i) {
            if (i != skip_row && !same_bits(a(i, j), b(i, j))) return false;
        }
    }
    return true;
}

// Nothing but row IROW changes. Unused entries hold NaN and negative zero, which a read
// would turn into NaN results and a write would lose.
TEST_F(FinalTest, InputsUnchangedBitForBit) {
    const float nan = std::nanf("");
    load(kThreeLayers);
    for (int i = 4; i <= kLayerCapacity; ++i) {
        E(i) = nan;
        PR(i) = nan;
    }
    H(3) = -0.0f;
    for (int i = 4; i <= kLayerCapacity; ++i) H(i) = nan;
    for (int set = 4; set <= kGaussSets; ++set) {
        for (int node = 1; node <= kGaussNodes; ++node) {
            XG(node, set) = nan;
            WG(node, set) = nan;
        }
    }
    NG(4) = 99;
    for (int j = 1; j <= kResultColumns; ++j) {
        for (int i = 1; i <= kResultRows; ++i) RES(i, j) = i % 3 == 0 ? nan : i % 3 == 1 ? -0.0f : float(i * j);
    }
    const LayerTable e0 = E, pr0 = PR, h0 = H;
    const GaussTable xg0 = XG, wg0 = WG;
    const GaussCounts ng0 = NG;
    const ResultTable res0 = RES;
    const float z = 100.0f, r = 155.0f, rad = radius, q = 0.8f;
    const int lay = 2, layers = nl, code = bond, irow = 17;

    testing::internal::CaptureStdout();
    FINAL(z, r, lay, layers, E, PR, H, rad, q, XG, WG, NG, code, irow, RES);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();

    EXPECT_TRUE(bitwise_equal(E, e0, kLayerCapacity));
    EXPECT_TRUE(bitwise_equal(PR, pr0, kLayerCapacity));
    EXPECT_TRUE(bitwise_equal(H, h0, kLayerCapacity));
    EXPECT_TRUE(bitwise_equal(XG, xg0, kGaussNodes, kGaussSets));
    EXPECT_TRUE(bitwise_equal(WG, wg0, kGaussNodes, kGaussSets));
    EXPECT_TRUE(bitwise_equal(NG, ng0, kGaussSets));
    EXPECT_TRUE(bitwise_equal(RES, res0, kResultRows, kResultColumns, irow));
    for (int j = 1; j <= kResultColumns; ++j) EXPECT_TRUE(std::isfinite(RES(irow, j))) << "column " << j;
    EXPECT_TRUE(same_bits(z, 100.0f) && same_bits(r, 155.0f) && same_bits(rad, radius) && same_bits(q, 0.8f));
    EXPECT_EQ(lay, 2);
    EXPECT_EQ(layers, 3);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(irow, 17);
}

// The result depends on the arguments only: work storage left by other calls (other
// structures, layers, offsets) changes nothing, and a repeated call overwrites its row.
TEST_F(FinalTest, CallsAreIndependent) {
    const Row first = evaluate(kThreeLayers, 100.0f, 155.0f, 2, 0.8f, 1);
    const Structure five{{12000, 2500, 400, 9000, 60}, {0.30f, 0.35f, 0.40f, 0.20f, 0.45f}, {60, 80, 150, 300}, 110};
    const Row other = evaluate(five, 400.0f, 30.0f, 4, 0.7f, 2);
    const Row again = evaluate(kThreeLayers, 100.0f, 155.0f, 2, 0.8f, 1);
    const float f[] = {first.sigma_z, first.sigma_t, first.sigma_r, first.tao_rz, first.disp_z, first.ep_z, first.ep_t, first.ep_r};
    const float a[] = {again.sigma_z, again.sigma_t, again.sigma_r, again.tao_rz, again.disp_z, again.ep_z, again.ep_t, again.ep_r};
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(same_bits(f[k], a[k])) << "column " << k + 3;
    EXPECT_EQ(RES(2, 3), other.sigma_z);  // the other row stays
    EXPECT_EQ(first.console, again.console);
}

// Far enough down each pass ends within its first two intervals (Gauss set 1), for example
// at Z = 1000 mm under a 150 mm radius. Weights of NaN in sets 2 and 3 would spoil any
// later interval.
TEST_F(FinalTest, DeepPointEndsWithinTheFirstGaussSet) {
    for (int set = 2; set <= 3; ++set) {
        for (int node = 1; node <= kGaussNodes; ++node) WG(node, set) = std::nanf("");
    }
    // At 675 mm the first pass needs its second interval, the second pass only its first.
    for (float z : {1000.0f, 675.0f}) {
        const Row row = evaluate(kHomogeneous, z, 0.0f, 2, kQ);
        const HalfSpaceAxis exact = half_space_axis(kQ, 150, 200, kNu, z);
        EXPECT_NEAR(row.sigma_z, exact.sigma_z, 0.02 * std::fabs(exact.sigma_z)) << "z " << z;
        EXPECT_NEAR(row.disp_z, exact.u_z, 0.005 * exact.u_z) << "z " << z;
    }

    const Row shallow = evaluate(kHomogeneous, 300.0f, 0.0f, 2, kQ);  // needs set 2
    EXPECT_TRUE(std::isnan(shallow.sigma_z));
}

// Far below the top of a thick layer of a homogeneous structure, a point in that layer must
// give what the same point gives in the bottom layer of a homogeneous structure (where
// A = C = 0 exactly), and the closed form on the axis: where exp(x) would multiply the
// rounding error of the layer's A and C into stresses of thousands of MPa, the growing
// terms are left out.
TEST_F(FinalTest, ThickUpperLayerFarDownMatchesTheHalfSpace) {
    const Structure thick_top{{3000, 3000}, {kNu, kNu}, {1e5f}, 150};
    const Structure thin_top{{3000, 3000}, {kNu, kNu}, {100}, 150};
    // 8, 12 and 16 contact radii down: the closed form, within 1 % for SigmaZ and DispZ and
    // 2e-4 Q for the horizontal stresses (themselves about 1e-3 Q there).
    for (float z : {1200.0f, 1800.0f, 2400.0f}) {
        const Row row = evaluate(thick_top, z, 0.0f, 1, kQ);
        const HalfSpaceAxis exact = half_space_axis(kQ, 150, 3000, kNu, z);
        const std::string where = "z " + std::to_string(z);
        EXPECT_NEAR(row.sigma_z, exact.sigma_z, 0.01 * std::fabs(exact.sigma_z)) << where;
        EXPECT_NEAR(row.disp_z, exact.u_z, 0.01 * exact.u_z) << where;
        EXPECT_NEAR(row.sigma_t, exact.sigma_r, 2e-4 * kQ) << where;
        EXPECT_NEAR(row.sigma_r, exact.sigma_r, 2e-4 * kQ) << where;
    }
    for (float z : {8000.0f, 13000.0f, 20000.0f, 50000.0f, 90000.0f}) {
        for (float r : {0.0f, 300.0f}) {
            const Row in_top = evaluate(thick_top, z, r, 1, kQ);
            const Row in_bottom = evaluate(thin_top, z, r, 2, kQ);
            const std::string where = "z " + std::to_string(z) + " r " + std::to_string(r);
            EXPECT_NEAR(in_top.sigma_z, in_bottom.sigma_z, 1e-4 * std::fabs(in_bottom.sigma_z)) << where;
            EXPECT_NEAR(in_top.disp_z, in_bottom.disp_z, 1e-4 * std::fabs(in_bottom.disp_z)) << where;
            EXPECT_NEAR(in_top.sigma_t, in_bottom.sigma_t, 1e-4 * std::fabs(in_bottom.sigma_z)) << where;
            EXPECT_NEAR(in_top.sigma_r, in_bottom.sigma_r, 1e-4 * std::fabs(in_bottom.sigma_z)) << where;
        }
    }
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Zero pressure gives zero everywhere, so the five lines are known literally.
TEST_F(FinalTest, ConsoleLinesForZeroPressure) {
    const Row row = evaluate(kThreeLayers, 100.0f, 155.0f, 1, 0.0f);
    EXPECT_EQ(row.console,
              " Sigma Z value=  0.0000000E+00\n"
              " Sigma T value=  0.0000000E+00\n"
              " Sigma R value=  0.0000000E+00\n"
              " Disp  Z value=  0.0000000E+00\n"
              " Tao  RZ value=  0.0000000E+00\n");
}

// Five lines of 30 characters: blank, label, the free-format field of the matching column
// (DispZ before TaoRZ).
TEST_F(FinalTest, ConsoleLinesLayout) {
    for (float r : {0.0f, 155.0f}) {
        const Row row = evaluate(kThreeLayers, 50.0f, r, 1, 0.8f);
        const std::vector<std::string> lines = lines_of(row.console);
        ASSERT_EQ(lines.size(), 5u);
        const std::string expected[] = {
            " Sigma Z value=" + format_free_real(row.sigma_z), " Sigma T value=" + format_free_real(row.sigma_t),
            " Sigma R value=" + format_free_real(row.sigma_r), " Disp  Z value=" + format_free_real(row.disp_z),
            " Tao  RZ value=" + format_free_real(row.tao_rz)};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(lines[k], expected[k]);
            EXPECT_EQ(lines[k].size(), 30u);
        }
        EXPECT_EQ(row.console.back(), '\n');
    }
}

// Every result stays finite: points in every layer, far below thick layers, down to 10 km,
// on and off the axis. The last structures, with a 0.1 mm contact radius, drive the layer
// system into subnormal entries, where its single-precision solution overflows.
TEST_F(FinalTest, ResultsFiniteAtEveryDepth) {
    const Structure structures[] = {
        {{200, 200}, {0.35f, 0.35f}, {300}, 150},
        {{5000, 500, 100}, {0.35f, 0.35f, 0.40f}, {1e5f, 1e5f}, 150},
        {{100, 1000, 10000, 50000, 30}, {0.35f, 0.45f, 0.35f, 0.45f, 0.35f}, {1e5f, 5e4f, 1e5f, 5e4f}, 10},
        {{3000, 3000, 3000}, {0.35f, 0.35f, 0.35f}, {1e5f, 1e4f}, 150},
        {{50, 3000, 50}, {0.3f, 0.45f, 0.3f}, {1e5f, 1e5f}, 0.1f},
    };
    for (const Structure& s : structures) {
        const int layers = int(s.e.size());
        std::vector<std::pair<float, int>> points{{0.0f, 1}};
        float top = 0.0f;
        for (int i = 1; i < layers; ++i) {
            points.push_back({top + 0.5f * s.h[i - 1], i});
            top += s.h[i - 1];
            points.push_back({top, i});
            points.push_back({top, i + 1});
        }
        for (float z : {1e3f, 1e4f, 1e5f, 1e6f, 1e7f}) {
            if (z > top) points.push_back({z, layers});
        }
        points.push_back({0.854701f, 1});  // overflowed the layer system with the 0.1 mm radius
        for (const auto& [z, lay] : points) {
            for (float r : {0.0f, 155.0f, 1000.0f, 1e6f}) {
                const Row row = evaluate(s, z, r, lay, 0.7f);
                const float v[] = {row.sigma_z, row.sigma_t, row.sigma_r, row.tao_rz, row.disp_z, row.ep_z, row.ep_t, row.ep_r};
                for (int k = 0; k < 8; ++k) {
                    EXPECT_TRUE(std::isfinite(v[k])) << "radius " << s.radius << " E1 " << s.e[0] << " z " << z
                                                      << " r " << r << " layer " << lay << " column " << k + 3;
                }
            }
        }
    }
}

// The subscript limits stop the run with an array-bounds report on standard error: LAY and
// the Gauss node counts before anything is written, IROW after the five console lines.
class FinalDeathTest : public FinalTest {
protected:
    std::string console_path() const { return testing::TempDir() + "final_death_console.txt"; }

    // Ends the process as the program's main does after an error stop.
    void call_with_console_in_file(float z, int lay, int irow) {
        std::freopen(console_path().c_str(), "w", stdout);
        try {
            FINAL(z, 0.0f, lay, nl, E, PR, H, radius, 0.8f, XG, WG, NG, bond, irow, RES);
        } catch (const ErrorStopped& stop) {
            std::fflush(nullptr);
            std::fprintf(stderr, "terlfile: %s\n", stop.message.c_str());
            std::_Exit(static_cast<int>(stop.status));
        }
    }

    std::string console_written() const { return terl_test::file_text(console_path()); }
};

TEST_F(FinalDeathTest, BoundsStops) {
    load(kThreeLayers);
    const struct {
        const char* name;
        int lay;
        int irow;
        int gauss_nodes;
        const char* message;
        std::size_t console_lines;
    } cases[] = {
        {"layer 6", 6, 1, 10, "subscript 6 .*table A", 0},
        {"layer 0", 0, 1, 10, "subscript 0 .*table A", 0},
        {"eleven nodes", 1, 1, 11, "subscript 11 .*table XG", 0},
        {"row 201", 1, 201, 10, "subscript 201 .*table RES", 5},
        {"row 0", 1, 0, 10, "subscript 0 .*table RES", 5},
    };
    for (const auto& c : cases) {
        std::remove(console_path().c_str());
        NG(3) = c.gauss_nodes;
        EXPECT_EXIT(call_with_console_in_file(50.0f, c.lay, c.irow), testing::ExitedWithCode(4),
                    std::string("array bounds exceeded.*") + c.message)
            << c.name;
        EXPECT_EQ(lines_of(console_written()).size(), c.console_lines) << c.name;
        NG(3) = 10;
    }
}

}  // namespace

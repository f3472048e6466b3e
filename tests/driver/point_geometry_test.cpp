#include "point_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace terl::classic;

TEST(PointGeometry, ContactRadius) {
    // sqrt(LOAD / (pi Q)), by hand: 40000 N at 0.8 MPa covers 50000 mm^2, radius 126.1566 mm;
    // 20 kN at 0.7 MPa covers 28571.43 mm^2, radius 95.3646 mm.
    const struct {
        float LOAD, Q;
        double radius;
    } cases[] = {
        {40000.0f, 0.8f, 126.1566},
        {20000.0f, 0.7f, 95.3646},
        {3.1415927f, 1.0f, 1.0},
    };
    for (const auto& c : cases) {
        float RADIUS = 0.0f;
        contact_radius(c.LOAD, c.Q, RADIUS);
        EXPECT_NEAR(RADIUS, c.radius, 1e-4 * c.radius) << c.LOAD << " N, " << c.Q << " MPa";
    }
}

// Layers 100 and 250 mm thick over the bottom layer: interfaces at 100 and 350 mm.
TEST(PointGeometry, LayerSearch) {
    LayerTable H("H");
    H(1) = 100.0f;
    H(2) = 250.0f;
    const struct {
        int NL;
        float Z;
        int LAY;
        bool on_interface;
    } cases[] = {
        {3, 0.0f, 1, false},       // surface
        {3, -0.0f, 1, false},      // negative zero is the surface
        {3, 50.0f, 1, false},
        {3, 100.0f, 1, true},      // first interface: layer above, then the one below
        {3, std::nextafter(100.0f, 200.0f), 2, false},
        {3, 349.99997f, 2, false},
        {3, 350.0f, 2, true},      // last interface
        {3, 350.00003f, 3, false},
        {3, 1.0e6f, 3, false},     // below every interface
        {2, 100.0f, 1, true},      // two layers: the only interface
        {2, 100.5f, 2, false},
    };
    for (const auto& c : cases) {
        int LAY = -1;
        bool found = false;
        bool on_interface = true;
        find_layer(c.Z, c.NL, H, LAY, found, on_interface);
        EXPECT_TRUE(found) << c.Z;
        EXPECT_EQ(LAY, c.LAY) << c.NL << " layers, Z = " << c.Z;
        EXPECT_EQ(on_interface, c.on_interface) << c.NL << " layers, Z = " << c.Z;
    }
}

// Thicknesses whose sum rounds up: d(2) = fl(7.20352459 + 932.557434) = 939.760986 lies above
// the exact sum, so d(2) - H(2) = 7.2035522 (computed unrounded) is above H(1); the next float
// above H(1) lies in neither layer and the search finds nothing for it. A negative depth has
// no layer either.
TEST(PointGeometry, DepthsWithoutLayer) {
    LayerTable H("H");
    H(1) = 7.20352459f;
    H(2) = 932.557434f;
    const float depths[] = {std::nextafter(7.20352459f, 8.0f), -1.0f};
    for (float Z : depths) {
        int LAY = 9;
        bool found = true;
        bool on_interface = true;
        find_layer(Z, 3, H, LAY, found, on_interface);
        EXPECT_FALSE(found) << Z;
        EXPECT_FALSE(on_interface) << Z;
        EXPECT_EQ(LAY, 9) << "LAY unchanged";
    }
    int LAY = 0;
    bool found = false;
    bool on_interface = false;
    find_layer(939.760986f, 3, H, LAY, found, on_interface);  // exactly d(2)
    EXPECT_EQ(LAY, 2);
    EXPECT_TRUE(on_interface);
}

// A depth typed as the sum of the typed thicknesses is on that interface whichever way the
// single-precision sum rounded: 119.137 + 646.973 rounds to 766.11005 (above the float of
// 766.11, so the walk finds layer 2 alone), 231.495 + 237.011 to 468.50598 (below the float of
// 468.506, so the walk finds layer 3 alone). Typed values that are not the sum stay off it.
TEST(PointGeometry, InterfaceByTheTypedValue) {
    const struct {
        float H1, H2, Z;
        int LAY;
        bool on_interface;
    } cases[] = {
        {119.137f, 646.973f, 766.11f, 2, true},
        {119.137f, 646.973f, 119.137f, 1, true},
        {119.137f, 646.973f, 766.1f, 2, false},
        {119.137f, 646.973f, 766.111f, 3, false},
        {119.137f, 646.973f, std::nextafter(766.11f, 0.0f), 2, false},
        {231.495f, 237.011f, 468.506f, 2, true},
        {231.495f, 237.011f, std::nextafter(468.506f, 1000.0f), 3, false},
    };
    for (const auto& c : cases) {
        LayerTable H("H");
        H(1) = c.H1;
        H(2) = c.H2;
        int LAY = -1;
        bool found = false;
        bool on_interface = !c.on_interface;
        find_layer(c.Z, 3, H, LAY, found, on_interface);
        EXPECT_TRUE(found) << c.Z;
        EXPECT_EQ(LAY, c.LAY) << c.H1 << " + " << c.H2 << ", Z = " << c.Z;
        EXPECT_EQ(on_interface, c.on_interface) << c.H1 << " + " << c.H2 << ", Z = " << c.Z;
    }
    // The fixtures' single-precision sums do miss the typed depths, on either side.
    EXPECT_GT(119.137f + 646.973f, 766.11f);
    EXPECT_LT(231.495f + 237.011f, 468.506f);
}

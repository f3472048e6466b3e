#include "input_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The three-layer structure of the example deck, valid as it stands.
struct Deck {
    int NL = 3;
    LayerTable E{"E"};
    LayerTable PR{"PR"};
    LayerTable H{"H"};
    float LOAD = 40000.0f;
    float Q = 0.8f;
    int NP = 0;
    PointTable ZLIST{"ZLIST"};
    PointTable RLIST{"RLIST"};
    int wheels = 1;

    Deck() {
        E(1) = 3000.0f;
        E(2) = 300.0f;
        E(3) = 50.0f;
        PR(1) = 0.35f;
        PR(2) = 0.35f;
        PR(3) = 0.40f;
        H(1) = 100.0f;
        H(2) = 250.0f;
    }

    // n points inside layer 1 (no interface), then the interface point at depth 100.
    void points(int n, int interface_points) {
        NP = n + interface_points;
        for (int i = 1; i <= NP; ++i) {
            ZLIST(i) = i <= n ? 50.0f : 100.0f;
            RLIST(i) = static_cast<float>(i);
        }
    }

    void check() const {
        check_layers_and_load(NL, E, PR, H, LOAD, Q);
        check_points(NP, ZLIST, RLIST, NL, H, wheels);
    }
};

struct CheckCase {
    const char* what;
    std::function<void(Deck&)> change;
    const char* message;  // nullptr: accepted
};

void run_cases(const CheckCase* first, const CheckCase* last) {
    for (const CheckCase* c = first; c != last; ++c) {
        Deck deck;
        c->change(deck);
        if (c->message == nullptr) {
            deck.check();
            SUCCEED() << c->what;
        } else {
            EXPECT_EXIT(deck.check(), testing::ExitedWithCode(3),
                        std::string("^terlfile: ") + c->message + ", file \"TERLOMA.in\"\n$")
                << c->what;
        }
    }
}

}  // namespace

TEST(InputChecks, CountsAtTheirLimits) {
    check_layer_count(2);
    check_layer_count(5);
    check_point_count(0);
    check_point_count(50);
    EXPECT_EXIT(check_layer_count(1), testing::ExitedWithCode(3),
                "^terlfile: NL = 1 is outside the range 2 to 5, file \"TERLOMA.in\"\n$");
    EXPECT_EXIT(check_layer_count(6), testing::ExitedWithCode(3), "NL = 6 is outside");
    EXPECT_EXIT(check_point_count(-1), testing::ExitedWithCode(3),
                "^terlfile: NP = -1 is outside the range 0 to 50, file \"TERLOMA.in\"\n$");
    EXPECT_EXIT(check_point_count(51), testing::ExitedWithCode(3), "NP = 51 is outside");
}

TEST(InputChecks, LayersAndLoad) {
    const CheckCase cases[] = {
        {"example deck", [](Deck&) {}, nullptr},
        {"PR at 0.5", [](Deck& d) { d.PR(2) = 0.5f; }, nullptr},
        {"PR just above -1", [](Deck& d) { d.PR(2) = -0.99f; }, nullptr},
        {"PR at -1", [](Deck& d) { d.PR(2) = -1.0f; },
         "PR\\(2\\) = -1 is outside the range -1 < PR <= 0.5"},
        {"PR above 0.5", [](Deck& d) { d.PR(3) = 0.50001f; },
         "PR\\(3\\) = 0.50001 is outside the range -1 < PR <= 0.5"},
        {"zero modulus", [](Deck& d) { d.E(3) = 0.0f; }, "E\\(3\\) = 0 is outside the range E > 0 MPa"},
        {"negative modulus", [](Deck& d) { d.E(1) = -3000.0f; },
         "E\\(1\\) = -3000 is outside the range E > 0 MPa"},
        {"zero thickness", [](Deck& d) { d.H(2) = 0.0f; }, "H\\(2\\) = 0 is outside the range H > 0 mm"},
        {"zero load", [](Deck& d) { d.LOAD = 0.0f; }, "LOAD = 0 is outside the range LOAD > 0 N"},
        {"negative pressure", [](Deck& d) { d.Q = -0.8f; }, "Q = -0.8 is outside the range Q > 0 MPa"},
        {"radius overflows", [](Deck& d) { d.LOAD = 3e38f; d.Q = 1e-38f; },
         "contact radius sqrt\\(LOAD/\\(pi\\*Q\\)\\) = inf is outside the range "
         "1.1754944e-38 to 3.4028235e\\+38 mm"},
        {"radius underflows", [](Deck& d) { d.LOAD = 1e-38f; d.Q = 1e38f; },
         "contact radius sqrt\\(LOAD/\\(pi\\*Q\\)\\) = 0 is outside the range "
         "1.1754944e-38 to 3.4028235e\\+38 mm"},
    };
    run_cases(std::begin(cases), std::end(cases));
}

// Rows: one per point and wheel, one more per interface point; the limit is 30.
TEST(InputChecks, PointsAndRowCount) {
    const CheckCase cases[] = {
        {"30 single-wheel rows", [](Deck& d) { d.points(30, 0); }, nullptr},
        {"28 points and one interface point", [](Deck& d) { d.points(28, 1); }, nullptr},
        {"15 dual-wheel points", [](Deck& d) { d.points(15, 0); d.wheels = 2; }, nullptr},
        {"50 points, neither wheel code", [](Deck& d) { d.points(50, 0); d.wheels = 0; }, nullptr},
        {"30 dual-wheel points", [](Deck& d) { d.points(30, 0); d.wheels = 2; },
         "result rows = 60 is outside the limit of 30 rows \\(the row-kind list\\)"},
        {"29 points and one interface point", [](Deck& d) { d.points(29, 1); },
         "result rows = 31 is outside the limit of 30 rows \\(the row-kind list\\)"},
        {"14 dual points and an interface point", [](Deck& d) { d.points(14, 1); d.wheels = 2; },
         "result rows = 32 is outside the limit of 30 rows \\(the row-kind list\\)"},
        {"depth -0 is the surface", [](Deck& d) { d.points(1, 0); d.ZLIST(1) = -0.0f; }, nullptr},
        {"negative depth", [](Deck& d) { d.points(2, 0); d.ZLIST(2) = -1.0f; },
         "ZLIST\\(2\\) = -1 is outside the range ZLIST >= 0 mm"},
        {"negative distance", [](Deck& d) { d.points(2, 0); d.RLIST(1) = -0.5f; },
         "RLIST\\(1\\) = -0.5 is outside the range RLIST >= 0 mm"},
        // Between layers by rounding: d(2) = fl(H1 + H2) lies above H1 + H2, so
        // d(2) - H2 > H1 and the next float above H1 is in neither layer 1 nor layer 2.
        {"depth between layers", [](Deck& d) {
             d.H(1) = 7.20352459f;
             d.H(2) = 932.557434f;
             d.points(1, 0);
             d.ZLIST(1) = 7.20352507f;
         },
         "ZLIST\\(1\\) = 7.203525 lies in no layer: it is closer to an interface than single "
         "precision resolves"},
    };
    run_cases(std::begin(cases), std::end(cases));
}

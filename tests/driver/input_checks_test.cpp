/*
 * Tests the range checks on the input values at two levels: functions that take bare numbers and
 * return an optional text, and deck checks that add the place of the value and either stop or
 * warn. Tables of cases drive most tests, with the full wording of each message as the expected
 * result. The deck cases start from one valid Deck, alter it, and run both deck checks through
 * stop_of, which hands back the stop as a value to compare. Because whole texts are compared, a
 * change of wording, number format or place in the checks shows up here.
 */
#include "input_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "deck_values.hpp"
#include "stop_of.hpp"

using namespace terl::classic;

namespace {

// The three-layer structure of the example deck, valid as it stands, with the places of a
// deck written one item per line as in the example.
struct Deck : DeckValues {
    // Every case starts from these values, so they must pass without a stop or a warning;
    // otherwise each expected result in run_cases would shift. The load and pressure give a
    // contact radius of about 126 mm, between the warning limits of 25 and 400 mm, and wheel code
    // 1 gives no warning.
    Deck() {
        NL = 3;
        LOAD = 40000.0f;
        Q = 0.8f;
        WHEELS = 1.0f;
        E(1) = 3000.0f;
        E(2) = 300.0f;
        E(3) = 50.0f;
        PR(1) = 0.35f;
        PR(2) = 0.35f;
        PR(3) = 0.40f;
        H(1) = 100.0f;
        H(2) = 250.0f;
        // Unit and file are the same for every place, and kDeck spells out the same two values;
        // change them together.
        auto at = [](int line) {
            ValuePlace place;
            place.line = line;
            place.unit = 1;
            place.file = "TERLOMA.in";
            return place;
        };
        places.NL = at(1);
        // Values typed on one line share its number, so a message tells them apart by the layer
        // number in its text and not by the line.
        for (int i = 1; i <= 3; ++i) places.E(i) = at(2);
        for (int i = 1; i <= 3; ++i) places.PR(i) = at(3);
        for (int i = 1; i <= 2; ++i) places.H(i) = at(4);
        places.LOAD = at(5);
        places.Q = at(5);
        places.NP = at(6);
        for (int i = 1; i <= kPointCapacity; ++i) places.ZLIST(i) = places.RLIST(i) = at(6 + i);
        // This is the line for a deck without points; points() moves it down as points are added.
        places.WHEELS = at(7);
    }

    // n points inside layer 1 (no interface), then the interface point at depth 100.
    void points(int n, int interface_points) {
        // The interface points count towards NP, so points(28, 1) makes a table of 29 points.
        NP = n + interface_points;
        for (int i = 1; i <= NP; ++i) {
            // Depth 50 is inside layer 1, which is 100 mm thick, and depth 100 is exactly its
            // lower interface. Changing H(1) in the constructor would change which points count as
            // interface points.
            ZLIST(i) = i <= n ? 50.0f : 100.0f;
            RLIST(i) = static_cast<float>(i);
        }
        places.WHEELS.line = 7 + NP;
    }

    // Both deck checks. Out: the warnings; returns the stop (status 0 when accepted).
    ErrorStopped check(std::vector<std::string>& warnings) const {
        // The sink appends to the caller's vector, so warnings given before a stop are still there
        // once the stop has been caught.
        const WarningSink warn = [&](const std::string& w) { warnings.push_back(w); };
        return terl_test::stop_of([&] {
            // The order matters: a stop here leaves the lambda, and the point table is then not
            // checked at all.
            check_layers_and_load(NL, E, PR, H, LOAD, Q, places, warn);
            check_point_table(NP, ZLIST, RLIST, NL, H, WHEELS, places, warn);
        });
    }
};

// Common tail of the deck messages. The cases write the line number before it, and a hint such as
// the one on decimal commas comes after it.
const std::string kDeck = ", unit 1, file \"TERLOMA.in\"";

// One altered deck and everything that checking it must produce. The change may touch values as
// well as places, which lets a case move a value to another line.
struct CheckCase {
    const char* what;
    std::function<void(Deck&)> change;
    std::string message;                // "" : accepted
    std::vector<std::string> warnings;  // given before the stop, or all of them
};

void run_cases(const std::vector<CheckCase>& cases) {
    for (const CheckCase& c : cases) {
        // A new deck for each case keeps one alteration from leaking into the next.
        Deck deck;
        c.change(deck);
        std::vector<std::string> warnings;
        const ErrorStopped stop = deck.check(warnings);
        EXPECT_EQ(stop.message, c.message) << c.what;
        // The status is compared as a number, 0 for accepted and 3 for refused, so renumbering the
        // enumerators would fail here even if the names stayed.
        EXPECT_EQ(static_cast<int>(stop.status), c.message.empty() ? 0 : 3) << c.what;
        // The whole list is compared, so a missing, extra or reordered warning fails, also for a
        // deck that is refused.
        EXPECT_EQ(warnings, c.warnings) << c.what;
    }
}

}  // namespace

// Each value check on its own, as the input screen uses them: the item in the README's words,
// the value, the allowed range; nothing for an accepted value. Boundaries from the README.
TEST(InputChecks, ValueProblems) {
    // Interfaces lie at 100 and 100 + 250 = 350 mm, which is why depth 350 below is accepted as a
    // point on an interface. The bottom layer gets no thickness.
    LayerTable H("H");
    H(1) = 100.0f;
    H(2) = 250.0f;
    const struct {
        const char* what;
        // The checks run while the table is being built, before the loop compares any of them.
        CheckText problem;
        const char* expected;  // nullptr: accepted
    } cases[] = {
        {"2 layers", layer_count_problem(2), nullptr},
        {"5 layers", layer_count_problem(5), nullptr},
        {"1 layer", layer_count_problem(1), "number of layers = 1 is outside the range 2 to 5"},
        {"6 layers", layer_count_problem(6), "number of layers = 6 is outside the range 2 to 5"},
        {"modulus 1e-30", modulus_problem(2, 1e-30f), nullptr},
        {"modulus 0", modulus_problem(3, 0.0f),
         "modulus of layer 3 = 0 is outside the range E > 0 MPa"},
        {"modulus -3000", modulus_problem(1, -3000.0f),
         "modulus of layer 1 = -3000 is outside the range E > 0 MPa"},
        {"PR 0.5", poisson_ratio_problem(2, 0.5f), nullptr},
        {"PR -0.99", poisson_ratio_problem(2, -0.99f), nullptr},
        {"PR -1", poisson_ratio_problem(2, -1.0f),
         "Poisson's ratio of layer 2 = -1 is outside the range -1 < PR <= 0.5"},
        {"PR 0.6", poisson_ratio_problem(2, 0.6f),
         "Poisson's ratio of layer 2 = 0.6 is outside the range -1 < PR <= 0.5"},
        {"PR 0.50001", poisson_ratio_problem(3, 0.50001f),
         "Poisson's ratio of layer 3 = 0.50001 is outside the range -1 < PR <= 0.5"},
        {"thickness 0", thickness_problem(1, 0.0f),
         "thickness of layer 1 = 0 is outside the range H > 0 mm"},
        {"thickness 250", thickness_problem(2, 250.0f), nullptr},
        {"modulus 1e-40, subnormal", subnormal_modulus_problem(2, 1e-40f),
         "modulus of layer 2 = 1e-40 is below the smallest normal single-precision number (1.1754944e-38)"},
        {"modulus 1.1754944e-38, the smallest normal", subnormal_modulus_problem(2, 1.1754944e-38f), nullptr},
        {"modulus 0 left to the range check", subnormal_modulus_problem(2, 0.0f), nullptr},
        {"thickness 1e-45, subnormal", subnormal_thickness_problem(1, 1e-45f),
         "thickness of layer 1 = 1e-45 is below the smallest normal single-precision number (1.1754944e-38)"},
        {"thickness 1e-30", subnormal_thickness_problem(1, 1e-30f), nullptr},
        {"load 0", wheel_load_problem(0.0f), "wheel load = 0 is outside the range load > 0 N"},
        {"load 40000", wheel_load_problem(40000.0f), nullptr},
        {"pressure -0.8", tyre_pressure_problem(-0.8f),
         "tyre pressure = -0.8 is outside the range pressure > 0 MPa"},
        {"pressure 0.8", tyre_pressure_problem(0.8f), nullptr},
        {"radius 126 mm", contact_radius_problem(40000.0f, 0.8f), nullptr},
        {"radius overflows", contact_radius_problem(3e38f, 1e-38f),
         "contact radius sqrt(load/(pi*pressure)) = inf is outside the range 1.1754944e-38 to "
         "3.4028235e+38 mm"},
        {"radius underflows", contact_radius_problem(1e-38f, 1e38f),
         "contact radius sqrt(load/(pi*pressure)) = 0 is outside the range 1.1754944e-38 to "
         "3.4028235e+38 mm"},
        {"0 points", point_count_problem(0), nullptr},
        {"50 points", point_count_problem(50), nullptr},
        {"51 points", point_count_problem(51), "number of points = 51 is outside the range 0 to 50"},
        {"-1 points", point_count_problem(-1), "number of points = -1 is outside the range 0 to 50"},
        {"distance 0", distance_problem(4, 0.0f), nullptr},
        {"distance -0.5", distance_problem(4, -0.5f),
         "distance of point 4 = -0.5 is outside the range distance >= 0 mm"},
        {"depth -0 is the surface", depth_problem(1, -0.0f, 3, H), nullptr},
        {"depth on an interface", depth_problem(1, 350.0f, 3, H), nullptr},
        {"depth -1", depth_problem(2, -1.0f, 3, H),
         "depth of point 2 = -1 is outside the range depth >= 0 mm"},
        {"30 rows", result_rows_problem(30), nullptr},
        {"31 rows", result_rows_problem(31),
         "number of result rows = 31 is outside the range 0 to 30 (a row per point and wheel, "
         "two for a point on an interface: at most 30 points under a single wheel, 15 under a "
         "dual wheel)"},
        {"2 nodes", gauss_count_problem(1, 2), nullptr},
        {"10 nodes", gauss_count_problem(1, 10), nullptr},
        {"7 nodes", gauss_count_problem(2, 7), "node count of set 2 = 7 is outside the even counts 2 to 10"},
        {"12 nodes", gauss_count_problem(3, 12), "node count of set 3 = 12 is outside the even counts 2 to 10"},
        {"abscissa -0.97", gauss_abscissa_problem(1, 1, -0.97f), nullptr},
        {"abscissa -1", gauss_abscissa_problem(1, 2, -1.0f),
         "abscissa of node 1 of set 2 = -1 is outside the range -1 < x < 1"},
    };
    for (const auto& c : cases) {
        if (c.expected == nullptr) {
            // The streamed text is evaluated only when the expectation fails, that is when a
            // problem is present, so the dereference never meets an empty value.
            EXPECT_FALSE(c.problem.has_value()) << c.what << ": " << *c.problem;
        } else {
            // The fallback word makes a wrongly accepted value show as "accepted" in the failure
            // output.
            EXPECT_EQ(c.problem.value_or("accepted"), c.expected) << c.what;
        }
    }
}

// A depth that falls between two layers by rounding: d(2) = fl(H1 + H2) lies above H1 + H2,
// so d(2) - H2 > H1 and the next float above H1 is in neither layer 1 nor layer 2.
TEST(InputChecks, DepthBetweenLayersByRounding) {
    LayerTable H("H");
    H(1) = 7.20352459f;
    H(2) = 932.557434f;
    // The depth is the next float above H(1), so layer 1 ends just before it, while layer 2 starts
    // only at about 7.2035522. The message shows 7.203525 because those digits are enough to read
    // back as the same float.
    EXPECT_EQ(depth_problem(1, 7.20352507f, 3, H).value_or("accepted"),
              "depth of point 1 = 7.203525 lies in no layer: it is closer to an interface than "
              "single precision resolves");
}

// Result rows: one per point and wheel, one more per wheel for each interface point; a wheel
// code other than 1 or 2 evaluates nothing.
TEST(InputChecks, ResultRows) {
    Deck deck;
    // Each wheel gives 28 + 2 x 2 = 32 rows, so two wheels give 64. Both are above the limit of
    // 30, which result_rows does not apply; it only counts, and result_rows_problem judges the
    // count.
    deck.points(28, 2);
    const struct {
        float code;
        int wheels;
        int rows;
    } cases[] = {{1.0f, 1, 32}, {2.0f, 2, 64}, {2.5f, 0, 0}, {0.0f, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(wheel_count(c.code), c.wheels) << c.code;
        // The wheel number comes from the table and not from wheel_count, so an error in one
        // function does not also fail the other's expectation.
        EXPECT_EQ(result_rows(deck.NP, deck.ZLIST, deck.NL, deck.H, c.wheels), c.rows) << c.code;
    }
}

// Contact radius sqrt(LOAD/(pi Q)) by hand: 40000 N at 0.8 MPa is 126.2 mm; 40 N at 0.8 MPa
// 3.99 mm; 40000 N at 0.0001 MPa 11284 mm; 1964 N at 1 MPa 25.00 mm.
TEST(InputChecks, Warnings) {
    // The unit belongs to this shared tail, so the expected texts stop right after the limit, 25
    // or 400.
    const std::string units =
        " mm (is the load in newtons, kN x 1000, and the pressure in megapascals, kPa / 1000?)";
    const struct {
        const char* what;
        CheckText warning;
        std::string expected;  // "" for none
    } cases[] = {
        {"example load", contact_radius_warning(40000.0f, 0.8f), ""},
        {"load in kN", contact_radius_warning(40.0f, 0.8f),
         "contact radius = 3.99 mm from the wheel load 40 N and the tyre pressure 0.8 MPa is "
         "below 25" + units},
        {"pressure in kPa", contact_radius_warning(40000.0f, 800.0f),
         "contact radius = 3.99 mm from the wheel load 40000 N and the tyre pressure 800 MPa is "
         "below 25" + units},
        {"pressure in GPa", contact_radius_warning(40000.0f, 0.0001f),
         "contact radius = 1.13e+04 mm from the wheel load 40000 N and the tyre pressure 1e-04 "
         "MPa is above 400" + units},
        {"radius just over 25 mm", contact_radius_warning(1964.0f, 1.0f), ""},
        {"single wheel", wheel_code_warning(1.0f), ""},
        {"dual wheel", wheel_code_warning(2.0f), ""},
        {"wheel code 2.5", wheel_code_warning(2.5f),
         "wheel code = 2.5 is neither 1 (single wheel) nor 2 (dual wheel): no point is evaluated"},
        {"wheel code 0", wheel_code_warning(0.0f),
         "wheel code = 0 is neither 1 (single wheel) nor 2 (dual wheel): no point is evaluated"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.warning.value_or(""), c.expected) << c.what;
}

// The deck checks stop at the first problem with the place of its value, and give the
// warnings of what they accepted.
TEST(InputChecks, DeckChecksNameThePlace) {
    run_cases({
        {"example deck", [](Deck&) {}, "", {}},
        {"Poisson's ratio", [](Deck& d) { d.PR(2) = 0.6f; },
         "Poisson's ratio of layer 2 = 0.6 is outside the range -1 < PR <= 0.5, line 3" + kDeck, {}},
        {"decimal comma", [](Deck& d) { d.PR(2) = 35.0f; d.places.PR(2).decimal_comma = "0,35"; },
         "Poisson's ratio of layer 2 = 35 is outside the range -1 < PR <= 0.5, line 3" + kDeck +
             "; a comma between two digits separates two values (\"0,35\" is 0 and 35): for one "
             "number write a decimal point (0.35)",
         {}},
        {"first problem only", [](Deck& d) { d.E(3) = 0.0f; d.H(1) = 0.0f; },
         "modulus of layer 3 = 0 is outside the range E > 0 MPa, line 2" + kDeck, {}},
        {"pressure on its own line", [](Deck& d) { d.Q = 0.0f; d.places.Q.line = 6; },
         "tyre pressure = 0 is outside the range pressure > 0 MPa, line 6" + kDeck, {}},
        {"load in kN", [](Deck& d) { d.LOAD = 40.0f; }, "",
         {"contact radius = 3.99 mm from the wheel load 40 N and the tyre pressure 0.8 MPa is "
          "below 25 mm (is the load in newtons, kN x 1000, and the pressure in megapascals, "
          "kPa / 1000?), line 5" + kDeck}},
        {"wheel code 3", [](Deck& d) { d.points(2, 0); d.WHEELS = 3.0f; }, "",
         {"wheel code = 3 is neither 1 (single wheel) nor 2 (dual wheel): no point is evaluated, "
          "line 9" + kDeck}},
        {"30 single-wheel rows", [](Deck& d) { d.points(30, 0); }, "", {}},
        {"28 points and one interface point", [](Deck& d) { d.points(28, 1); }, "", {}},
        {"15 dual-wheel points", [](Deck& d) { d.points(15, 0); d.WHEELS = 2.0f; }, "", {}},
        {"29 points and one interface point", [](Deck& d) { d.points(29, 1); },
         "number of result rows = 31 is outside the range 0 to 30 (a row per point and wheel, two "
         "for a point on an interface: at most 30 points under a single wheel, 15 under a dual "
         "wheel), line 6" + kDeck,
         {}},
        {"14 dual points and an interface point", [](Deck& d) { d.points(14, 1); d.WHEELS = 2.0f; },
         "number of result rows = 32 is outside the range 0 to 30 (a row per point and wheel, two "
         "for a point on an interface: at most 30 points under a single wheel, 15 under a dual "
         "wheel), line 6" + kDeck,
         {}},
        {"50 points, neither wheel code", [](Deck& d) { d.points(50, 0); d.WHEELS = 0.0f; }, "",
         {"wheel code = 0 is neither 1 (single wheel) nor 2 (dual wheel): no point is evaluated, "
          "line 57" + kDeck}},
        {"negative depth", [](Deck& d) { d.points(2, 0); d.ZLIST(2) = -1.0f; },
         "depth of point 2 = -1 is outside the range depth >= 0 mm, line 8" + kDeck, {}},
        {"negative distance", [](Deck& d) { d.points(2, 0); d.RLIST(1) = -0.5f; },
         "distance of point 1 = -0.5 is outside the range distance >= 0 mm, line 7" + kDeck, {}},
    });
}

// These checks need only the count and its place, so they can run before the values that depend on
// the count are read. The accepted counts 2 and 50 are limits of their ranges, and 6 and -1 are
// the nearest whole numbers outside the opposite limits.
TEST(InputChecks, CountsAsSoonAsRead) {
    ValuePlace place;
    place.line = 1;
    place.unit = 1;
    place.file = "TERLOMA.in";
    EXPECT_EQ(terl_test::stop_of([&] { check_layer_count(2, place); }).message, "");
    EXPECT_EQ(terl_test::stop_of([&] { check_point_count(50, place); }).message, "");
    const ErrorStopped layers = terl_test::stop_of([&] { check_layer_count(6, place); });
    EXPECT_EQ(layers.status, StopStatus::BadInput);
    EXPECT_EQ(layers.message, "number of layers = 6 is outside the range 2 to 5, line 1" + kDeck);
    place.line = 6;
    const ErrorStopped points = terl_test::stop_of([&] { check_point_count(-1, place); });
    EXPECT_EQ(points.status, StopStatus::BadInput);
    EXPECT_EQ(points.message, "number of points = -1 is outside the range 0 to 50, line 6" + kDeck);
}

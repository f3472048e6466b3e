// The back case reader: a full case read as written, and each refusal naming its item.

#include <gtest/gtest.h>

#include "terl/backcalc.hpp"
#include "terl/case_io.hpp"

namespace {

// The good case that the refusals below each spoil in one place. It holds the forms of an item
// side by side: a modulus to find with a seed and one without, a fixed modulus, a drop with an id
// and a pressure, and one with a force and no id. The refusals search this text for exact
// fragments, so its spacing, number format and order matter: "52.8, 40.1]}]" finds the second drop
// only because the first one ends in "]}," instead.
const char* kCase = R"({"layers": [{"thickness": 150, "nu": 0.35, "E": {"seed": 3000, "min": 500, "max": 20000}},
 {"thickness": 250, "nu": 0.35, "E": {"min": 50, "max": 5000}, "interface": "frictionless"},
 {"nu": 0.40, "E": 60}],
 "plate": {"radius": 150}, "sensors": [0, 200, 300, 450, 600, 900, 1200, 1500, 1800],
 "drops": [{"id": "km 1.250 drop 2", "pressure": 0.707,
            "deflections": [412.3, 301.0, 255.1, 201.7, 160.2, 104.9, 72.4, 52.8, 40.1]},
           {"force": 50000, "deflections": [412.3, 301.0, 255.1, 201.7, 160.2, 104.9, 72.4, 52.8, 40.1]}]})";

TEST(BackCase, ReadsEveryItem) {
    const terl::BackCase c = terl::parse_back_case(kCase);
    // ASSERT, not EXPECT: the lines below index the layers, which must not happen when the count
    // is wrong.
    ASSERT_EQ(c.layers.size(), 3u);
    EXPECT_TRUE(c.layers[0].unknown);
    EXPECT_EQ(c.layers[0].seed, 3000.0);
    EXPECT_EQ(c.layers[0].min, 500.0);
    EXPECT_EQ(c.layers[0].max, 20000.0);
    // A seed left out reads as 0.0, which stands for no seed given.
    EXPECT_EQ(c.layers[1].seed, 0.0);
    EXPECT_EQ(c.layers[1].interface, terl::Interface::frictionless);
    EXPECT_EQ(c.layers[0].interface, terl::Interface::bonded);
    EXPECT_FALSE(c.layers[2].unknown);
    EXPECT_EQ(c.layers[2].E, 60.0);
    EXPECT_EQ(c.plate_radius, 150.0);
    EXPECT_EQ(c.sensors.size(), 9u);
    ASSERT_EQ(c.drops.size(), 2u);
    EXPECT_EQ(c.drops[0].id, "km 1.250 drop 2");
    EXPECT_EQ(c.drops[0].pressure, 0.707);
    // A drop without an id gets its position counted from one, while the items named in refusals
    // count from zero: this same drop is drops[1] there.
    EXPECT_EQ(c.drops[1].id, "2");
    EXPECT_EQ(c.drops[1].force, 50000.0);
}

// One change to kCase and the item its refusal must name. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct Refusal {
    const char* name;
    std::string from, to;  // the change made to the good case
    std::string item;
};

class BackCaseRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(BackCaseRefusal, NamesTheItem) {
    std::string text = kCase;
    // Only the first match is changed: "[412.3" occurs in both drops, so its refusals name
    // drops[0]. A fragment that kCase no longer holds fails the test here, before replace is given
    // npos.
    const auto at = text.find(GetParam().from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, GetParam().from.size(), GetParam().to);
    try {
        terl::parse_back_case(text);
        // Reached only when the spoiled case is accepted. FAIL returns from the test without
        // throwing, so the handler below does not see it; an exception of another type fails the
        // test too.
        FAIL() << "accepted";
    } catch (const terl::InputError& e) {
        EXPECT_EQ(e.item(), GetParam().item) << e.what();
    }
}

// Each bound is broken against the numbers of kCase: a max of 400 lies below the min of 500, and a
// seed of 30000 above the max of 20000. A misspelt key is reported under its own name, so "r" for
// "radius" gives plate.r and not a missing radius. 4e400 is well-formed JSON but exceeds the
// largest double, about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Changes, BackCaseRefusal,
    ::testing::Values(
        Refusal{"unknown_key", "\"seed\": 3000", "\"sead\": 3000", "layers[0].E.sead"},
        Refusal{"unknown_top_key", "\"plate\"", "\"plates\": 1, \"plate\"", "case.plates"},
        Refusal{"max_below_min", "\"max\": 20000", "\"max\": 400", "layers[0].E.max"},
        Refusal{"seed_outside_bounds", "\"seed\": 3000", "\"seed\": 30000", "layers[0].E.seed"},
        Refusal{"negative_fixed_modulus", "\"E\": 60", "\"E\": -60", "layers[2].E"},
        Refusal{"bad_nu", "\"nu\": 0.40", "\"nu\": 0.7", "layers[2].nu"},
        Refusal{"bad_interface", "\"frictionless\"", "\"glued\"", "layers[1].interface"},
        Refusal{"missing_thickness", "\"thickness\": 250, ", "", "layers[1].thickness"},
        Refusal{"one_deflection_short", "52.8, 40.1]}]", "52.8]}]", "drops[1].deflections"},
        Refusal{"negative_deflection", "[412.3", "[-412.3", "drops[0].deflections[0]"},
        Refusal{"pressure_and_force", "\"pressure\": 0.707", "\"pressure\": 0.707, \"force\": 1", "drops[0].force"},
        Refusal{"neither_pressure_nor_force", "\"force\": 50000, ", "", "drops[1]"},
        Refusal{"text_deflection", "72.4", "\"72.4\"", "drops[0].deflections[6]"},
        Refusal{"no_radius", "\"radius\": 150", "\"r\": 150", "plate.r"},
        Refusal{"negative_sensor", "[0, 200", "[-10, 200", "sensors[0]"},
        Refusal{"top_key_twice", "\"plate\"", "\"plate\": {}, \"plate\"", "plate"},
        Refusal{"bound_twice", "\"max\": 5000", "\"max\": 5000, \"max\": 6000", "layers[1].E.max"},
        Refusal{"pressure_twice", "\"pressure\": 0.707", "\"pressure\": 0.707, \"pressure\": 0.8", "drops[0].pressure"},
        Refusal{"beyond_a_double", "[412.3", "[4e400", "drops[0].deflections[0]"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BackCase, TextThatIsNotJsonGivesItsLine) {
    try {
        terl::parse_back_case("{\"layers\": [\n{\"nu\": 0.35,,}]}");
        FAIL() << "accepted";
    } catch (const terl::CaseSyntaxError& e) {
        // The second comma: line 2, column 13.
        EXPECT_EQ(e.line(), 2);
        EXPECT_EQ(e.column(), 13);
        EXPECT_EQ(std::string(e.what()).rfind("malformed JSON at line 2, column 13: ", 0), 0u) << e.what();
    }
}

// A key given twice is refused as the case reader refuses it, not read as its last value.
TEST(BackCase, KeyTwiceIsRefusedInTheCaseReadersWords) {
    std::string text = kCase;
    // 17 is the length of the fragment replaced, "pressure": 0.707 with its quotes and space; it
    // must change with the fragment.
    text.replace(text.find("\"pressure\": 0.707"), 17, "\"pressure\": 0.707, \"pressure\": 0.8");
    try {
        terl::parse_back_case(text);
        FAIL() << "accepted";
    } catch (const terl::InputError& e) {
        EXPECT_STREQ(e.what(), "drops[0].pressure appears twice");
    }
    try {
        // The structure reader takes layers alone, without plate, sensors or drops, and must
        // refuse a repeated key in the same words.
        terl::parse_back_structure(R"({"layers": [{"nu": 0.4, "nu": 0.3, "E": 60}]})");
        FAIL() << "accepted";
    } catch (const terl::InputError& e) {
        EXPECT_STREQ(e.what(), "layers[0].nu appears twice");
    }
}

}  // namespace

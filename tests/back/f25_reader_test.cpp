// The F25 reader on hand-written files: header codes, unknown codes, N0 slots, a seating drop,
// values after the deflections, CRLF line ends; malformed lines reported by their number.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "terl/backcalc.hpp"

namespace {

// Reads a file of the test data unchanged: binary mode keeps CRLF line ends for the reader to deal
// with. A file that cannot be opened gives an empty string and no error here, so the failure shows
// up in the test that uses the text.
std::string data_file(const std::string& name) {
    std::ifstream in(std::string(TERL_SOURCE_DIR) + "/tests/back/data/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(F25Reader, ReadsEveryDropOfAFieldFile) {
    const terl::F25File f = terl::read_f25(data_file("road.f25"));
    EXPECT_EQ(f.plate_radius, 150.0);
    EXPECT_EQ(f.sensors, (std::vector<double>{0, 200, 300, 450, 600, 900, 1200, 1500, 1800}));
    ASSERT_EQ(f.drops.size(), 4u);  // the seating drop too: no drop is skipped
    EXPECT_EQ(f.drops[0].id, "station 12500 drop 1");
    // Pressures are compared to within four units in the last place, deflections exactly.
    EXPECT_DOUBLE_EQ(f.drops[0].pressure, 0.480);
    EXPECT_EQ(f.drops[0].line, 15);
    EXPECT_EQ(f.drops[1].deflections,
              (std::vector<double>{312.4, 251.0, 221.7, 190.3, 160.8, 109.5, 76.2, 55.0, 41.3}));
    EXPECT_DOUBLE_EQ(f.drops[2].pressure, 0.708);
    EXPECT_EQ(f.drops[2].deflections.back(), 41.8);  // not the value after the last sensor
    // The drop number starts again at a new station, so the station is needed in the id to tell
    // this drop from the first.
    EXPECT_EQ(f.drops[3].id, "station 12550 drop 1");
    EXPECT_EQ(f.drops[3].deflections.front(), 298.0);
}

// A file's text and the item its refusal must name: the line at fault, counted from one.
struct Malformed {
    const char* name;
    std::string text;
    std::string item;
};

class F25Malformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(F25Malformed, NamesTheLine) {
    try {
        terl::read_f25(GetParam().text);
        FAIL() << "accepted";
    } catch (const terl::InputError& e) {
        EXPECT_EQ(e.item(), GetParam().item) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, F25Malformed,
    ::testing::Values(Malformed{"bad_number", data_file("bad_number.f25"), "line 4"},
                      Malformed{"short_drop", data_file("short_drop.f25"), "line 5"},
                      Malformed{"drop_before_geometry", "5301,1,1,4,2,1,1\n1,700,300,200\n5020,150,0,300\n", "line 2"},
                      Malformed{"no_data_deflection", "5020,150,0,300\n1,700,300,N0\n", "line 2"},
                      Malformed{"code_not_a_number", "5020,150,0,300\nX1,700,300,200\n", "line 2"},
                      Malformed{"zero_stress", "5020,150,0,300\n\n\n1,0,300,200\n", "line 4"},
                      Malformed{"geometry_changed_after_drops", "5020,150,0,300\n1,700,300,200\n5020,150,0,300,600\n", "line 3"},
                      Malformed{"no_geometry", "5001,\"FWD\"\n", "5020"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

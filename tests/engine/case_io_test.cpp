// The case and result formats: parsing with its error texts, and round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "terl/case_io.hpp"

namespace {

// Feeds JSON text to the case and result readers and compares what comes back: fields for good
// input, exception texts or parts for bad input. Good cases go through parse_case and, for the
// round trip, through case_json and parse_case again; results go through results_json and
// parse_results, and through results_csv. Refusals are tables of input and expected wording run
// through a try block, so a change to a message, a path or the order of the checks in the reader
// shows up here. The tests change no shared state and can run in any order; this text serves only
// the first two.
const char* kCase = R"({"layers": [{"E": 3000, "nu": 0.35, "thickness": 100},
            {"E": 300, "nu": 0.35, "thickness": 250, "interface": "frictionless"},
            {"E": 50, "nu": 0.40}],
 "loads":  [{"x": 0, "y": 0, "force": 40000, "pressure": 0.8},
            {"x": 310, "y": 0, "radius": 126.2, "pressure": 0.8}],
 "points": [{"x": 0, "y": 0, "z": 0}, {"x": 155, "y": 0, "z": 350}]})";

TEST(CaseIo, ReadsTheDocumentedExample) {
    const terl::Case c = terl::parse_case(kCase);
    ASSERT_EQ(c.layers.size(), 3u);
    // The first layer has no "interface" key, so this checks the default, while the next line
    // checks a value that was written.
    EXPECT_EQ(c.layers[0].interface, terl::Interface::bonded);
    EXPECT_EQ(c.layers[1].interface, terl::Interface::frictionless);
    EXPECT_EQ(c.layers[1].thickness, 250.0);
    EXPECT_EQ(c.layers[2].E, 50.0);
    ASSERT_EQ(c.loads.size(), 2u);
    // A load gives either its force or its radius, and the reader remembers which. For the first
    // load the radius is derived, so it is compared with a tolerance; the second load's radius
    // must come back exactly as written.
    EXPECT_TRUE(c.loads[0].given_by_force());
    EXPECT_NEAR(c.loads[0].contact_radius(), 126.15662610100802, 1e-12);  // sqrt(40000/(0.8 pi))
    EXPECT_FALSE(c.loads[1].given_by_force());
    EXPECT_EQ(c.loads[1].contact_radius(), 126.2);
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_EQ(c.points[1].z, 350.0);
}

TEST(CaseIo, CaseRoundTrip) {
    const terl::Case c = terl::parse_case(kCase);
    const terl::Case again = terl::parse_case(terl::case_json(c));
    // Equal texts alone do not prove that nothing was lost: if case_json left out "interface", the
    // second case would fall back to bonded and both texts would still agree. The two field checks
    // below close that gap for the force and the interface.
    EXPECT_EQ(terl::case_json(again), terl::case_json(c));
    EXPECT_EQ(again.loads[0].force, 40000.0);
    EXPECT_EQ(again.layers[1].interface, terl::Interface::frictionless);
}

// One input and the whole message expected from refusing it.
struct BadCase {
    const char* text;
    const char* message;
};

TEST(CaseIo, BadValuesNameTheirPath) {
    // Indices in the paths count from 0. The last layer takes only E and nu, so a thickness there
    // is an unknown key, while a layer above it must have one. The entry with "presure" also lacks
    // "pressure", yet the unknown key is what must be reported: the reader has to look for unknown
    // keys before missing ones, or the message would no longer point at the misspelling.
    const BadCase cases[] = {
        {R"({"layers": [{"E": 1, "nu": 0.3, "thickness": 1}, {"E": 1, "nu": 0.3, "thickness": 1}, {"E": 1, "nu": 0.7}],
            "loads": [{"x": 0, "y": 0, "radius": 1, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "layers[2].nu = 0.7 is outside -1 < nu <= 0.5"},
        {R"({"layers": [{"E": 1, "nu": 0.3, "thickness": 1}, {"E": 1, "nu": 0.3, "thickness": 5}],
            "loads": [{"x": 0, "y": 0, "radius": 1, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "layers[1].thickness is not a known key (known: E, nu)"},
        {R"({"layers": [{"E": 1, "nu": 0.3}, {"E": 1, "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "radius": 1, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "layers[0].thickness is missing"},
        {R"({"layers": [{"E": 1, "nu": 0.3, "thickness": 0}, {"E": 1, "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "radius": 1, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "layers[0].thickness = 0 is outside thickness > 0"},
        {R"({"layers": [{"E": 1, "nu": 0.3, "thickness": 2, "interface": "glued"}, {"E": 1, "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "radius": 1, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "layers[0].interface = \"glued\" is outside \"bonded\" or \"frictionless\""},
        {R"({"layers": [{"E": -3, "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "radius": 1, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "layers[0].E = -3 is outside E > 0"},
        {R"({"layers": [{"E": "3000", "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "radius": 1, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "layers[0].E = \"3000\" is not a number"},
        {R"({"layers": [{"E": 1, "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "radius": 1, "force": 5, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "loads[0] has both force and radius; give exactly one of them"},
        {R"({"layers": [{"E": 1, "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "loads[0] has neither force nor radius; give exactly one of them"},
        {R"({"layers": [{"E": 1, "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "force": 0, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "loads[0].force = 0 is outside force > 0"},
        {R"({"layers": [{"E": 1, "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "radius": 2, "pressure": -1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "loads[0].pressure = -1 is outside pressure > 0"},
        {R"({"layers": [{"E": 1, "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "radius": 2, "presure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "loads[0].presure is not a known key (known: force, pressure, radius, x, y)"},
        {R"({"layers": [{"E": 1, "nu": 0.3}],
            "loads": [{"x": 0, "y": 0, "radius": 2, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": -2.5}]})",
         "points[0].z = -2.5 is outside z >= 0"},
        {R"({"layers": [{"E": 1, "nu": 0.3}], "loads": [], "points": [{"x": 0, "y": 0, "z": 0}]})",
         "loads is empty; at least one load is needed"},
        {R"({"layers": [{"E": 1, "nu": 0.3}], "loads": [{"x": 0, "y": 0, "radius": 2, "pressure": 1}]})",
         "points is missing"},
        {R"({"layers": [{"E": 1, "nu": 0.3}], "loads": [{"x": 0, "y": 0, "radius": 2, "pressure": 1}],
             "points": [{"x": 0, "y": 0, "z": 1}], "units": "mm"})",
         "units is not a known key (known: layers, loads, points)"},
    };
    for (const BadCase& c : cases) {
        try {
            terl::parse_case(c.text);
            // Reached only when parse_case returns normally. ADD_FAILURE does not end the test, so
            // the remaining entries still run.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const terl::InputError& e) {
            // The conversion to std::string makes this a comparison of characters; two plain char
            // pointers would be compared by address.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// A case whose first layer's modulus is written as `modulus`.
std::string with_modulus(const std::string& modulus) {
    // The text goes in raw, without quotes, so a caller can pass a number, a quoted string, a
    // list, or a value followed by further keys: "3000, \"E\": 30" yields a layer with E twice.
    // With a single layer no thickness is needed.
    return R"({"layers": [{"E": )" + modulus +
           R"(, "nu": 0.3}], "loads": [{"x": 0, "y": 0, "radius": 1, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})";
}

// Input meant to break the reader: each refused by name, with a message that quotes no more
// than a short excerpt of what was written. The nesting would overflow the stack of a
// recursive reader; 1e400 and 10^400 do not fit a double; 1e-310 and 1e-400 lose their
// digits below its normal range (and give NaN results); a repeated key would let the last
// one win silently.
TEST(CaseIo, HostileInputIsRefusedByNameBriefly) {
    const std::string deep = R"({"layers": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const std::string ten_to_400 = "1" + std::string(400, '0');
    const std::string long_text(100000, 'x');
    // The path of the refused item, "layers" and 64 times "[0]", is 198 characters long, of which
    // a message shows the first 80: "layers", 24 whole "[0]" and a final "[0". The excerpt is
    // therefore the same for 65 levels as for 100000.
    std::string deep_item = "layers";
    for (int i = 0; i < 64; ++i) deep_item += "[0]";
    // The outermost object counts as a level, so 64 lists inside it make 65 and are refused. The
    // 60 lists given as a modulus lie below the object, the layer list and the layer, 63 levels in
    // all, and so get as far as the "is not a number" message. Excerpts of values and keys stop
    // after 40 characters; for a string value the opening quote is one of them, which leaves 39 of
    // the x's.
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"nested 100000 deep", deep, deep_item.substr(0, 80) + "... is nested deeper than 64 levels"},
        {"nested 65 deep", R"({"layers": )" + std::string(64, '[') + std::string(64, ']') + "}",
         deep_item.substr(0, 80) + "... is nested deeper than 64 levels"},
        {"1e400", with_modulus("1e400"), "layers[0].E = 1e400 is not a finite number"},
        {"-1e400", with_modulus("-1e400"), "layers[0].E = -1e400 is not a finite number"},
        {"1E+309 as a point's x",
         R"({"layers": [{"E": 1, "nu": 0.3}], "loads": [{"x": 0, "y": 0, "radius": 1, "pressure": 1}],
             "points": [{"x": 0, "y": 0, "z": 0}, {"x": 1E+309, "y": 0, "z": 0}]})",
         "points[1].x = 1E+309 is not a finite number"},
        {"10^400 written as an integer", with_modulus(ten_to_400),
         "layers[0].E = " + ten_to_400.substr(0, 40) + "... is not a finite number"},
        {"1e-310", with_modulus("1e-310"),
         "layers[0].E = 1e-310 is too close to 0 for a double (0 or a magnitude of at least "
         "2.2250738585072014e-308)"},
        {"1e-400", with_modulus("1e-400"),
         "layers[0].E = 1e-400 is too close to 0 for a double (0 or a magnitude of at least "
         "2.2250738585072014e-308)"},
        {"-4.9e-324 as a load's y",
         R"({"layers": [{"E": 1, "nu": 0.3}], "loads": [{"x": 0, "y": -4.9e-324, "radius": 1, "pressure": 1}],
             "points": [{"x": 0, "y": 0, "z": 0}]})",
         "loads[0].y = -4.9e-324 is too close to 0 for a double (0 or a magnitude of at least "
         "2.2250738585072014e-308)"},
        {"key twice at the top",
         R"({"layers": [{"E": 1, "nu": 0.3}], "loads": [{"x": 0, "y": 0, "radius": 1, "pressure": 1}],
             "points": [{"x": 0, "y": 0, "z": 0}], "layers": [{"E": 2, "nu": 0.3}]})",
         "layers appears twice"},
        {"key twice in a layer", with_modulus("3000, \"E\": 30"), "layers[0].E appears twice"},
        {"long string as a value", with_modulus('"' + long_text + '"'),
         "layers[0].E = \"" + long_text.substr(0, 39) + "... is not a number"},
        {"long unknown key", with_modulus("1, \"" + long_text + "\": 2"),
         "layers[0]." + long_text.substr(0, 40) + "... is not a known key (known: E, nu)"},
        {"key with a line end", with_modulus("1, \"a\\nb\": 2"), "layers[0].a\\nb is not a known key (known: E, nu)"},
        {"deep list as a value", with_modulus(std::string(60, '[') + std::string(60, ']')),
         "layers[0].E = " + std::string(40, '[') + "... is not a number"},
    };
    for (const auto& c : cases) {
        try {
            terl::parse_case(c.text);
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const terl::InputError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
            // The comparison above already fixes each length, so this limit guards the table
            // itself: a new entry that expects a long message fails here.
            EXPECT_LE(std::string(e.what()).size(), 200u) << c.what;
        }
    }
}

// Numbers at the edges of a double's normal range, and 0 however it is written, are read.
TEST(CaseIo, NumbersAtTheEdgesOfTheRangeAreRead) {
    // The first two are the smallest normal and the largest finite double. The third is 2^64, one
    // more than an unsigned 64-bit integer holds, so it has to be read as a double, which
    // represents it exactly. "0e-400" has an exponent far below the range but is exactly 0, so it
    // must not be refused as 1e-400 is.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"2.2250738585072014e-308", 2.2250738585072014e-308},
                 {"1.7976931348623157e308", 1.7976931348623157e308},
                 {"18446744073709551616", 18446744073709551616.0},
                 {"0e-400", 0.0},
                 {"0.000", 0.0}};
    for (const auto& c : cases) {
        // A load's x is used because it may be 0; a modulus of 0 would be refused for its range.
        const std::string text = R"({"layers": [{"E": 1, "nu": 0.3}], "loads": [{"x": )" + std::string(c.text) +
                                 R"(, "y": 0, "radius": 1, "pressure": 1}], "points": [{"x": 0, "y": 0, "z": 0}]})";
        // Exact equality is right here: the text and the C++ literal must round to the same
        // double.
        EXPECT_EQ(terl::parse_case(text).loads[0].x, c.value) << c.text;
    }
}

// A syntax error inside a long string quotes only the start of what was read last.
TEST(CaseIo, MalformedJsonQuotesAnExcerpt) {
    const std::string y(100000, 'y');
    const std::string excerpt = "last read: '\"" + std::string(39, 'y') + "...'";
    // The column is that of the character after the backslash. In the first text the opening quote
    // of the value is column 19, the y's fill columns 20 to 100019, the backslash is 100020 and
    // the q is 100021. In the second the quote of the key is column 14, which puts the q at
    // 100016.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {R"({"layers": [{"E": ")" + y + R"(\q"}]})",
         "malformed JSON at line 1, column 100021: syntax error while parsing value - invalid string: "
         "forbidden character after backslash; " + excerpt},
        {R"({"layers": [{")" + y + R"(\q": 1}]})",
         "malformed JSON at line 1, column 100016: syntax error while parsing object key - invalid string: "
         "forbidden character after backslash; " + excerpt + "; expected string literal"},
    };
    for (const auto& c : cases) {
        try {
            terl::parse_case(c.text);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const terl::CaseSyntaxError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(CaseIo, MalformedJsonGivesLineAndColumn) {
    const struct {
        const char* text;
        int line, column;
    } cases[] = {
        {"{\"layers\": [\n  {\"E\": 3000,, \"nu\": 0.3}]}", 2, 14},
        {"{\"layers\": [\n\n   }", 3, 4},
        {"", 1, 1},
    };
    for (const auto& c : cases) {
        try {
            terl::parse_case(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const terl::CaseSyntaxError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_EQ(e.column(), c.column) << c.text;
            // Searching backwards from position 0 can match only at the start, so this checks the
            // beginning of the message and leaves the parser's own wording after the colon open.
            EXPECT_EQ(std::string(e.what()).rfind("malformed JSON at line " + std::to_string(c.line) +
                                                      ", column " + std::to_string(c.column) + ": ",
                                                  0),
                      0u)
                << e.what();
        }
    }
}

// Both kinds of refusal are terl::Error: a bad value names itself, text that is not JSON has
// no item (its place is its line and column).
TEST(CaseIo, RefusalsAreLibraryErrors) {
    // The first text has an empty load list as well, which is also refused; the layer must be
    // reported, so layers are checked before loads. A load with both force and radius has no
    // single bad value, so its value reads "both".
    const struct {
        std::string text;
        std::string item, value, allowed;
    } cases[] = {
        {R"({"layers": [{"E": 3000, "nu": 0.7}], "loads": [], "points": []})", "layers[0].nu", "0.7",
         "-1 < nu <= 0.5"},
        {R"({"layers": [{"E": 3000, "nu": 0.3}], "loads": [{"x": 0, "y": 0, "force": 1, "radius": 2,
            "pressure": 1}], "points": []})", "loads[0]", "both", "exactly one of force and radius"},
        {"{\"layers\": [", "", "", ""},
    };
    // The first text breaks off inside the list; the second is valid JSON whose only result lacks
    // everything but x. Both must give the same opening words.
    for (const char* results : {"{\"results\": [", "{\"results\": [{\"x\": 1}]}"}) {
        try {
            terl::parse_results(results);
            ADD_FAILURE() << "accepted: " << results;
        } catch (const terl::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("results could not be read: ", 0), 0u) << e.what();
        }
    }
    for (const auto& c : cases) {
        try {
            terl::parse_case(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const terl::Error& e) {
            EXPECT_EQ(e.item(), c.item) << c.text;
            EXPECT_EQ(e.value(), c.value) << c.text;
            EXPECT_EQ(e.allowed(), c.allowed) << c.text;
        }
    }
}

TEST(CaseIo, NumbersWith17SignificantDigits) {
    // Seventeen significant digits are enough to recover any finite double exactly, at the price
    // of showing 0.1 as 0.10000000000000001. Trailing zeros are dropped, and negative zero is
    // written as "0", so its sign does not survive.
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.1, "0.10000000000000001"}, {-1.5, "-1.5"}, {0.0, "0"}, {-0.0, "0"},
                 {1e-20, "9.9999999999999995e-21"}, {40000, "40000"}};
    for (const auto& c : cases) EXPECT_EQ(terl::number17(c.value), c.text);
}

TEST(CaseIo, ResultsRoundTripAndCsvLayout) {
    terl::PointResult r;
    r.point = {1.25, -2, 350};
    r.layer = 2;
    // Components are in the order xx, yy, zz, xy, xz, yz. The values differ from each other, so
    // two swapped components would show.
    r.stress = {0.1, -0.2, -0.7, 1e-3, 2.5e-5, -3.0};
    r.strain = {1e-4, 2e-4, -3e-4, 4e-5, 5e-6, 6e-7};
    r.displacement = {0.01, -0.02, 0.5};
    // These are not the principal values of the stress above, so the check on them below passes
    // only if the reader takes the stored numbers and does not work them out again.
    r.principal_stress = {0.3, 0.1, -1.0};
    // Two results, with the checks made on the second, show that reading goes on past the first.
    const std::vector<terl::PointResult> in = {r, r};
    const auto out = terl::parse_results(terl::results_json(in));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].layer, 2);
    EXPECT_EQ(out[1].point.x, 1.25);
    EXPECT_EQ(out[1].stress.xy, 1e-3);
    EXPECT_EQ(out[1].stress.yz, -3.0);
    EXPECT_EQ(out[1].strain.xz, 5e-6);
    EXPECT_EQ(out[1].displacement.y, -0.02);
    EXPECT_EQ(out[1].principal_stress[2], -1.0);
    const std::string csv = terl::results_csv(in);
    const auto first_line = csv.substr(0, csv.find('\n'));
    EXPECT_EQ(first_line,
              "x,y,z,layer,stress_xx,stress_yy,stress_zz,stress_xy,stress_xz,stress_yz,strain_xx,strain_yy,"
              "strain_zz,strain_xy,strain_xz,strain_yz,displacement_x,displacement_y,displacement_z,"
              "principal_stress_1,principal_stress_2,principal_stress_3");
    // One heading and two rows, the last one also ended by a line end.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
    // The leading line end ties the match to the start of a row, so x must be the first field and
    // the values must follow the order of the heading.
    EXPECT_NE(csv.find("\n1.25,-2,350,2,0.10000000000000001,-0.20000000000000001,"), std::string::npos);
}

}  // namespace

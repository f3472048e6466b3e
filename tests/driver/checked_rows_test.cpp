// The classic run's rows checked by the accurate engine, end to end: rows that cannot be
// trusted show the numbers of terlfile --accurate and are named on standard error; surface
// rows keep their classic values within 7 % of the run's scale (named in a warning beyond
// 2 %), against closed forms; a depth typed as the sum of the typed thicknesses gives both
// rows of an interface point in either mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "support/closed_forms.hpp"

namespace {

using namespace terl_test;

const fs::path kSource = TERL_SOURCE_DIR;

struct DeckRun {
    int status = -1;
    std::string report, console, errors;
};

// The deck run in a fresh folder, classic or with --accurate.
DeckRun run_deck(const std::string& deck, bool accurate) {
    ProgramRun run;
    write_file(run.file("TERLOMA.in"), deck);
    write_file(run.file("gauss.qua"), file_text(kSource / "examples/gauss.qua"));
    const int status = run.run_with(accurate ? "--accurate" : "");
    return {status, run.report(), run.console(), run.errors()};
}

// The point numbers a warning line names after `lead` ("... (points 1 and 3) ..."), empty
// when no line holds it.
std::set<int> named_points(const std::string& errors, const std::string& lead) {
    std::set<int> points;
    for (const std::string& line : lines_of(errors)) {
        const std::size_t at = line.find(lead);
        if (at == std::string::npos) continue;
        std::string list = line.substr(at + lead.size());
        list = list.substr(0, std::min(list.find(')'), list.find(" show")));
        const std::regex number("[0-9]+");
        for (std::sregex_iterator i(list.begin(), list.end(), number), end; i != end; ++i)
            points.insert(std::stoi(i->str()));
    }
    return points;
}

std::set<int> replaced_points(const std::string& errors) {
    return named_points(errors, "warning: the rows of ");
}

std::set<int> surface_warned_points(const std::string& errors) {
    return named_points(errors, "warning: on the surface (");
}

std::vector<std::string> result_rows(const std::string& report) {
    const std::vector<std::string> lines = lines_of(report);
    return std::vector<std::string>(lines.begin() + std::min<std::ptrdiff_t>(8, std::ptrdiff_t(lines.size())),
                                    lines.end());
}

// The deck's point of each report row: a new point where the depth or distance changes or
// the row is not the "L" row of an interface point.
std::vector<int> point_of_rows(const std::vector<std::string>& rows) {
    std::vector<int> points;
    int point = 0;
    for (const std::string& row : rows) {
        if (row[8] != 'L') ++point;
        points.push_back(point);
    }
    return points;
}

// Decks whose classic evaluation is far off at some points: those rows show the accurate
// numbers, digit for digit, and the warning names exactly those points; the other rows keep
// their classic values (the whole report is otherwise the classic one).
TEST(CheckedRows, ReplacedRowsAreThoseOfAccurate) {
    const struct {
        const char* what;
        std::string deck;
        std::set<int> replaced;
    } cases[] = {
        // Classic epT = -0.4263E-03 and epR = -0.2253E-02 on the axis, where both are -1.339E-03.
        {"surface far off", "3\n36.47 182.3 766.3\n0.2 0.1437 0.2\n20.58 44.66\n54826.6 1.4266\n2\n0 0\n300 0\n1\n",
         {1}},
        // A contact radius of 4 mm: the quadrature cannot follow points 25 radii deep.
        {"load in kN", "3\n3000 300 50\n0.35 0.35 0.40\n100 250\n40 0.8\n3\n100 0\n2 0\n350 0\n1\n", {1, 2, 3}},
        // The single-precision system loses the bottom layer's constants 3 m down.
        {"deep interface", "2\n3000 100\n0.35 0.45\n3000\n40000 0.7\n2\n3000 0\n50 0\n1\n", {1, 2}},
    };
    for (const auto& c : cases) {
        const DeckRun classic = run_deck(c.deck, false);
        const DeckRun accurate = run_deck(c.deck, true);
        ASSERT_EQ(classic.status, 0) << c.what << classic.errors;
        ASSERT_EQ(accurate.status, 0) << c.what << accurate.errors;
        EXPECT_EQ(replaced_points(classic.errors), c.replaced) << c.what << "\n" << classic.errors;
        const std::vector<std::string> mine = result_rows(classic.report);
        const std::vector<std::string> theirs = result_rows(accurate.report);
        ASSERT_EQ(mine.size(), theirs.size()) << c.what;
        const std::vector<int> point = point_of_rows(mine);
        for (std::size_t i = 0; i < mine.size(); ++i) {
            if (c.replaced.count(point[i])) {
                EXPECT_EQ(mine[i], theirs[i]) << c.what << ", row " << i + 1;
            } else {
                EXPECT_NE(mine[i], theirs[i]) << c.what << ", row " << i + 1 << " keeps its classic values";
            }
        }
        // Echo, wheel line and heading are the classic ones.
        EXPECT_EQ(lines_of(classic.report)[6], "  Single Wheel") << c.what;
    }
}

// On the surface a classic row keeps its values while they lie within 7 % of the run's scale
// of the exact ones, and a warning names it beyond 2 %. Exact: a homogeneous half-space on
// the axis (Love), where SigmaT = SigmaR = -q (1 + 2 nu) / 2, SigmaZ = -q and
// DispZ = 2 (1 - nu^2) q a / E; the classic run has both horizontal strains 6.5 % off.
TEST(CheckedRows, SurfaceRowsKeptWithinTheSurfaceAccuracy) {
    const double q = 0.8, e = 100.0, nu = 0.35;
    const double a = std::sqrt(40000.0 / (3.14159265358979 * q));
    const DeckRun classic =
        run_deck("2\n100 100\n0.35 0.35\n200\n40000 0.8\n2\n0 0\n126.1566 0\n1\n", false);
    ASSERT_EQ(classic.status, 0) << classic.errors;
    const HalfSpaceAxis centre = half_space_axis(q, a, e, nu, 0.0);
    const double exact[8] = {centre.sigma_z, centre.sigma_r, centre.sigma_r, 0.0,
                             centre.u_z,     centre.eps_z,   centre.eps_r,   centre.eps_r};
    ReportRow row;
    bool ok = false;
    parse_row(result_rows(classic.report).at(0), row, ok);
    ASSERT_TRUE(ok);
    // The surface row holds each response's largest magnitude in this run.
    double worst = 0.0;
    for (int k = 0; k < 8; ++k) {
        const double scale = std::abs(exact[k]);
        const double off = scale == 0.0 ? std::abs(row.values[k]) : std::abs(row.values[k] - exact[k]) / scale;
        EXPECT_LE(off, 0.07) << kResponseNames[k];
        worst = std::max(worst, off);
    }
    EXPECT_GT(worst, 0.02);
    EXPECT_EQ(surface_warned_points(classic.errors), std::set<int>{1}) << classic.errors;
    EXPECT_TRUE(replaced_points(classic.errors).empty()) << classic.errors;
    EXPECT_NE(classic.errors.find("terlfile --accurate"), std::string::npos) << classic.errors;
    // Console and report as the classic routines leave them: the same as the test deck's.
    const std::string expected = file_text(kSource / "tests/driver/cases/homogeneous/expected.out");
    EXPECT_EQ(result_rows(classic.report)[0], result_rows(expected)[0]);
}

// The surface row of the first case above (61 % of the scale off in epT): replaced, so within
// 1 % of the exact values: epT = epR = -1.339E-03 (an exact layered solution), SigmaZ = -q
// (the load), TaoRZ = 0 and SigmaT = SigmaR (the axis).
TEST(CheckedRows, FarOffSurfaceRowShowsExactValues) {
    const DeckRun classic = run_deck(
        "3\n36.47 182.3 766.3\n0.2 0.1437 0.2\n20.58 44.66\n54826.6 1.4266\n1\n0 0\n1\n", false);
    ASSERT_EQ(classic.status, 0) << classic.errors;
    ReportRow row;
    bool ok = false;
    parse_row(result_rows(classic.report).at(0), row, ok);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(row.values[6], -1.339e-3, 0.01 * 1.339e-3);
    EXPECT_NEAR(row.values[7], -1.339e-3, 0.01 * 1.339e-3);
    EXPECT_NEAR(row.values[0], -1.4266, 0.01 * 1.4266);
    EXPECT_EQ(row.values[3], 0.0);
    EXPECT_EQ(row.texts[1], row.texts[2]);
    EXPECT_EQ(replaced_points(classic.errors), std::set<int>{1}) << classic.errors;
    EXPECT_TRUE(surface_warned_points(classic.errors).empty()) << classic.errors;
}

// A point typed at the sum of the typed thicknesses (119.137 + 646.973 = 766.11, whose
// single-precision sum is not the float of 766.11) gives two rows at that depth, the second
// marked "L", in the classic run and in --accurate; a depth 0.01 mm away gives one.
TEST(CheckedRows, InterfacePointByTheTypedValue) {
    for (bool accurate : {false, true}) {
        const DeckRun run = run_deck("3\n3000 300 50\n0.35 0.35 0.40\n119.137 646.973\n40000 0.8\n2\n766.11 0\n766.1 0\n1\n",
                                 accurate);
        ASSERT_EQ(run.status, 0) << run.errors;
        const std::vector<std::string> rows = result_rows(run.report);
        ASSERT_EQ(rows.size(), 3u) << run.report;
        EXPECT_EQ(rows[0].substr(0, 9), "  766.11 ") << accurate;
        EXPECT_EQ(rows[1].substr(0, 9), "  766.11L") << accurate;
        EXPECT_EQ(rows[2].substr(0, 9), "  766.10 ") << accurate;
        ReportRow above, below;
        bool ok_above = false, ok_below = false;
        parse_row(rows[0], above, ok_above);
        parse_row(rows[1], below, ok_below);
        ASSERT_TRUE(ok_above && ok_below);
        // What a bonded interface carries across: SigmaZ, DispZ and the horizontal strains;
        // SigmaT jumps with the modulus.
        for (int k : {0, 4, 6, 7}) EXPECT_EQ(above.texts[k], below.texts[k]) << kResponseNames[k];
        EXPECT_GT(above.values[1], 10.0 * below.values[1]);
    }
}

}  // namespace

namespace {

// A surface point under a top layer a hundredth of a millimetre thick cannot be integrated:
// refused with the same words in both modes, rather than shown unchecked.
TEST(CheckedRows, PointTheEngineCannotIntegrateIsRefused) {
    const std::string deck = "3\n3000 300 50\n0.35 0.35 0.4\n0.01 250\n40000 0.8\n2\n0 0\n100 0\n1\n";
    const std::string message =
        "terlfile: point 1 (depth 0 mm, distance 0 mm) cannot be evaluated: the contact radius is too large "
        "for the integration at its depth under a top layer 0.01 mm thick (a radius of at most 91.8 mm), "
        "line 7, unit 1, file \"TERLOMA.in\"\n";
    for (bool accurate : {false, true}) {
        const DeckRun run = run_deck(deck, accurate);
        EXPECT_EQ(run.status, 3) << accurate;
        EXPECT_EQ(run.errors, message) << accurate;
    }
}

}  // namespace

// The classic evaluation through the public header only: the same rows as the program (classic
// and --accurate), errors as exceptions with the program's words, and evaluators on two threads
// giving the bits of one.

#include "terl/classic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/closed_forms.hpp"
#include "support/test_files.hpp"

namespace {

namespace fs = std::filesystem;

using terl_test::file_text;

// The report's result rows: the lines after the heading.
std::vector<std::string> report_rows(const std::string& report) {
    std::vector<std::string> rows;
    std::istringstream in(report);
    bool after_heading = false;
    for (std::string line; std::getline(in, line);) {
        if (after_heading) rows.push_back(line);
        if (line.find("SigmaZ") != std::string::npos) after_heading = true;
    }
    return rows;
}

// The test decks (the shipped examples among them): the rows run_deck gives are the program's
// report rows, character for character.
TEST(ClassicApi, RunDeckGivesTheProgramsRows) {
    int decks = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TERL_SOURCE_DIR) / "tests/driver/cases")) {
        const fs::path folder = entry.path();
        const std::vector<std::string> expected = report_rows(file_text(folder / "expected.out"));
        const std::vector<terl::classic::ReportRow> rows =
            terl::classic::run_deck(file_text(folder / "TERLOMA.in"));
        ASSERT_EQ(rows.size(), expected.size()) << folder;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(terl::classic::report_line(rows[i]), expected[i]) << folder << " row " << i + 1;
        }
        ++decks;
    }
    EXPECT_GE(decks, 7);
}

// The shipped examples with the accurate option: the rows of terlfile --accurate's report,
// character for character (at 1e-4 the dual example's report shows another digit than at 1e-6).
TEST(ClassicApi, AccurateRunDeckGivesTheRowsOfTheAccurateProgram) {
    const struct {
        const char* example;
        double tolerance;
    } runs[] = {{"five-layer", 1e-6}, {"single-wheel", 1e-6}, {"three-layer-dual", 1e-6},
                {"three-layer-dual", 1e-4}};
    for (const auto& run : runs) {
        const fs::path deck = fs::path(TERL_SOURCE_DIR) / "examples" / run.example / "TERLOMA.in";
        std::vector<std::string> expected;
        std::ostringstream tolerance;
        tolerance << run.tolerance;
        const std::string arguments = "--accurate --tolerance " + tolerance.str();
        {
            const terl_test::TemporaryFolder folder("terl-library");
            fs::copy_file(deck, folder / "TERLOMA.in");
            const std::string command =
                terl_test::command_in(folder.path(), TERLFILE_PROGRAM, arguments, "/dev/null", "/dev/null");
            ASSERT_EQ(terl_test::run_command(command), 0) << command;
            expected = report_rows(file_text(folder / "TERLOMA.out"));
        }

        const std::vector<terl::classic::ReportRow> rows =
            terl::classic::run_deck(file_text(deck), nullptr, {true, run.tolerance});
        ASSERT_EQ(rows.size(), expected.size()) << run.example;
        ASSERT_FALSE(rows.empty()) << run.example;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(terl::classic::report_line(rows[i]), expected[i])
                << run.example << " at " << run.tolerance << ", row " << i + 1;
        }
    }
}

// A tolerance outside the engine's range is refused before the deck is read.
TEST(ClassicApi, AccurateRunDeckRefusesABadTolerance) {
    try {
        terl::classic::run_deck("not a deck", nullptr, {true, 0.5});
        ADD_FAILURE() << "accepted";
    } catch (const terl::classic::Error& e) {
        EXPECT_EQ(e.status(), 3);
        EXPECT_EQ(std::string(e.what()).rfind("tolerance = 0.5 is outside", 0), 0u) << e.what();
    }
}

TEST(ClassicApi, ErrorsAreExceptionsWithTheProgramsWords) {
    struct Case {
        const char* deck;
        int status;
        const char* message;
    } cases[] = {
        {"3\n3000 300 50\n0.35 0.6 0.40\n100 250\n40000 0.8\n0\n1\n", 3,
         "Poisson's ratio of layer 2 = 0.6 is outside the range -1 < PR <= 0.5, line 3"},
        {"3\n3000 300 50\n", 2, "end of file while reading the Poisson's ratios, line 3"},
        {"2\n100 100\n0.35 0.35\n100\n40000 0.8\n1\n100 1e11\n1\n", 3,
         "point 1 (depth 100 mm, distance 1e+11 mm) cannot be evaluated: it lies too far from the wheel"},
    };
    for (const Case& c : cases) {
        try {
            terl::classic::run_deck(c.deck);
            ADD_FAILURE() << "accepted: " << c.deck;
        } catch (const terl::classic::Error& e) {
            EXPECT_EQ(e.status(), c.status) << c.deck;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    terl::classic::Evaluator evaluator;
    const terl::CircularLoad wheel = terl::CircularLoad::from_force(0, 0, 40000, 0.8f);
    EXPECT_THROW(evaluator.evaluate({{3000, 0.35f, 100}}, wheel, {{.z = 100}}),
                 terl::classic::Error);  // one layer
    EXPECT_THROW(evaluator.evaluate({{3000, 0.35f, 100}, {50, 0.4f, 0}}, wheel, {{.z = -1}}),
                 terl::classic::Error);
}

// Identical layers on the axis: the typed evaluation against Love's closed form, deep below an
// interface, where the single-precision evaluation alone would fail.
TEST(ClassicApi, EvaluateIsSoundBelowDeepInterfaces) {
    terl::classic::Evaluator evaluator;
    const float e = 150.0f, nu = 0.4f, q = 0.7f, force = 40000.0f;
    const std::vector<terl::Layer> layers = {{e, nu, 2000.0f}, {e, nu, 0.0f}};
    const std::vector<terl::AxisymmetricResponse> r = evaluator.evaluate(
        layers, terl::CircularLoad::from_force(0, 0, force, q), {{.z = 2000.0f, .layer = 2}, {.z = 3000.0f}});
    ASSERT_EQ(r.size(), 2u);
    const double a = std::sqrt(force / (3.14159265358979 * q));
    for (int i = 0; i < 2; ++i) {
        const double z = i == 0 ? 2000.0 : 3000.0;
        const terl_test::HalfSpaceAxis exact = terl_test::half_space_axis(q, a, e, nu, z);
        const double sz = exact.sigma_z, w = exact.u_z;
        EXPECT_NEAR(r[i].sigma_z, sz, 1e-3 * std::abs(sz)) << z;
        EXPECT_NEAR(r[i].disp_z, w, 1e-3 * w) << z;
        EXPECT_NEAR(r[i].sigma_r, r[i].sigma_t, 1e-3 * std::abs(sz)) << z;
    }
}

// A load given by its radius, on identical layers, against Love's closed form; a load must
// have exactly one of force and radius.
TEST(ClassicApi, LoadByRadius) {
    terl::classic::Evaluator evaluator;
    const float e = 200.0f, nu = 0.35f, q = 0.6f, a = 150.0f;
    const std::vector<terl::Layer> layers = {{e, nu, 500.0f}, {e, nu, 0.0f}};
    terl::CircularLoad load;
    load.pressure = q;
    load.radius = a;
    const std::vector<terl::AxisymmetricResponse> r = evaluator.evaluate(layers, load, {{.z = 300.0f}, {.z = 800.0f}});
    ASSERT_EQ(r.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const double z = i == 0 ? 300.0 : 800.0;
        const terl_test::HalfSpaceAxis exact = terl_test::half_space_axis(q, a, e, nu, z);
        const double sz = exact.sigma_z, w = exact.u_z;
        EXPECT_NEAR(r[i].sigma_z, sz, 1e-3 * std::abs(sz)) << z;
        EXPECT_NEAR(r[i].disp_z, w, 1e-3 * w) << z;
    }
    load.force = 40000.0f;
    EXPECT_THROW(evaluator.evaluate(layers, load, {{.z = 300.0f}}), terl::classic::Error);  // both
    EXPECT_THROW(evaluator.evaluate(layers, terl::CircularLoad::from_force(0, 0, 0.0f, q), {{.z = 300.0f}}),
                 terl::classic::Error);  // neither
    load = terl::CircularLoad::from_radius(0, 0, std::numeric_limits<float>::infinity(), q);
    EXPECT_THROW(evaluator.evaluate(layers, load, {{.z = 300.0f}}), terl::classic::Error);
    // A layer given for a point must hold its depth (both do on the interface).
    load = terl::CircularLoad::from_radius(0, 0, a, q);
    EXPECT_EQ(evaluator.evaluate(layers, load, {{.z = 500.0f, .layer = 1}, {.z = 500.0f, .layer = 2}}).size(), 2u);
    try {
        evaluator.evaluate(layers, load, {{.z = 300.0f, .layer = 2}});
        ADD_FAILURE() << "layer 2 accepted for a depth in layer 1";
    } catch (const terl::classic::Error& error) {
        EXPECT_EQ(error.status(), 3);
        EXPECT_EQ(std::string(error.what()), "layer of point 1 = 2 does not hold its depth 300 mm (layer 1 does)");
    }
}

// The classic takes the common words: a point's distance is measured from the load's centre
// wherever that is; values in double that round to the same floats give the same bits; what
// the classic cannot do (a frictionless interface) is refused naming the item.
TEST(ClassicApi, CommonWordsWithTheClassicsPrecision) {
    terl::classic::Evaluator evaluator;
    const std::vector<terl::Layer> layers = {{3000, 0.35, 100}, {300, 0.35, 250}, {50, 0.40}};
    const auto centred = evaluator.evaluate(layers, terl::CircularLoad::from_force(0, 0, 40000, 0.8f),
                                            {{.x = 155, .z = 100}});
    // 93, 124, 155: a right triangle, so the distance is 155 exactly.
    const auto moved = evaluator.evaluate(layers, terl::CircularLoad::from_force(100, 50, 40000, 0.8),
                                          {{.x = 193, .y = 174, .z = 100}});
    ASSERT_EQ(centred.size(), 1u);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(std::memcmp(&centred[0], &moved[0], sizeof centred[0]), 0);
    EXPECT_EQ(double(float(centred[0].sigma_z)), centred[0].sigma_z);  // a float, widened
    EXPECT_TRUE(std::isfinite(centred[0].disp_r));

    std::vector<terl::Layer> frictionless = layers;
    frictionless[1].interface = terl::Interface::frictionless;
    try {
        evaluator.evaluate(frictionless, terl::CircularLoad::from_force(0, 0, 40000, 0.8), {{.z = 100}});
        ADD_FAILURE() << "a frictionless interface accepted";
    } catch (const terl::Error& e) {
        const auto* classic = dynamic_cast<const terl::classic::Error*>(&e);
        ASSERT_NE(classic, nullptr);
        EXPECT_EQ(classic->status(), 3);
        EXPECT_EQ(e.item(), "layers[1].interface");
        EXPECT_EQ(e.value(), "frictionless");
        EXPECT_EQ(e.allowed(), "bonded");
    }
    // The bottom layer has no interface: its setting is ignored.
    frictionless = layers;
    frictionless[2].interface = terl::Interface::frictionless;
    EXPECT_EQ(evaluator.evaluate(frictionless, terl::CircularLoad::from_force(0, 0, 40000, 0.8), {{.x = 155, .z = 100}})
                  .size(),
              1u);
}

// Each thread's own evaluator over a run of decks gives exactly the bits of one evaluator alone.
TEST(ClassicApi, EvaluatorsOnTwoThreadsGiveTheBitsOfOne) {
    const std::vector<terl::Layer> layers = {
        {5000, 0.35f, 40}, {4000, 0.35f, 80}, {500, 0.35f, 200}, {150, 0.40f, 300}, {50, 0.45f, 0}};
    std::vector<terl::Point> points;
    for (float z : {0.0f, 40.0f, 120.0f, 320.0f, 620.0f, 800.0f}) {
        for (float r : {0.0f, 155.0f, 310.0f}) points.push_back({.x = r, .z = z});
    }
    auto run = [&](float force) {
        terl::classic::Evaluator evaluator;
        std::vector<terl::AxisymmetricResponse> all;
        for (int round = 0; round < 3; ++round) {
            const auto wheel = terl::CircularLoad::from_force(0, 0, force + 1000.0f * round, 0.8f);
            for (const auto& r : evaluator.evaluate(layers, wheel, points)) {
                all.push_back(r);
            }
        }
        return all;
    };
    const auto alone_a = run(40000.0f);
    const auto alone_b = run(50000.0f);
    std::vector<terl::AxisymmetricResponse> threaded_a, threaded_b;
    std::thread ta([&] { threaded_a = run(40000.0f); });
    std::thread tb([&] { threaded_b = run(50000.0f); });
    ta.join();
    tb.join();
    ASSERT_EQ(threaded_a.size(), alone_a.size());
    ASSERT_EQ(threaded_b.size(), alone_b.size());
    EXPECT_EQ(std::memcmp(threaded_a.data(), alone_a.data(), alone_a.size() * sizeof alone_a[0]), 0);
    EXPECT_EQ(std::memcmp(threaded_b.data(), alone_b.data(), alone_b.size() * sizeof alone_b[0]), 0);
}

// The radial displacement, which the program's report has not, comes with every response:
// on the surface of two equal layers (a half-space) it is the closed form's, inside and
// outside the loaded circle; a report row of a dual wheel adds the second wheel's along the
// line through both (so a point between the wheels is pulled toward both, and they cancel
// midway).
TEST(ClassicApi, RadialDisplacementWithEveryResponse) {
    terl::classic::Evaluator evaluator;
    const std::vector<terl::Layer> half_space = {{200, 0.3, 300}, {200, 0.3}};
    const terl::CircularLoad load = terl::CircularLoad::from_radius(0, 0, 150, 0.7);
    const std::vector<double> offsets = {75, 300, 600};
    std::vector<terl::Point> points;
    for (double r : offsets) points.push_back({.x = r, .z = 0});
    const auto responses = evaluator.evaluate(half_space, load, points);
    ASSERT_EQ(responses.size(), offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const double want = terl_test::half_space_surface(0.7, 150, 200, 0.3, offsets[i]).u_r;
        EXPECT_NEAR(responses[i].disp_r, want, 1e-5 * std::abs(want)) << offsets[i];
    }

    const auto rows = terl::classic::run_deck("2\n200 200\n0.3 0.3\n300\n40000 0.7\n2\n0 0\n0 155\n2\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GT(rows[0].response.disp_r, 1e-3);  // at the first wheel's centre: toward the second
    EXPECT_NEAR(rows[1].response.disp_r, 0.0, 1e-9);
}

}  // namespace

// terlfile with options: --help, --version, --case with --json / --csv, --accurate on a deck,
// and the error texts for bad and malformed input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "program_run.hpp"
#include "support/closed_forms.hpp"
#include "terl/case_io.hpp"

namespace {

using terl_test::file_text;
using terl_test::write_file;

using terl_test::ProgramRun;

// Runs terlfile with the given arguments in the run's folder; returns the exit status.
int run_with(const ProgramRun& run, const std::string& arguments) { return run.run_with(arguments); }

TEST(TerlfileOptions, HelpAndVersion) {
    ProgramRun run;
    EXPECT_EQ(run_with(run, "--help"), 0);
    for (const char* option : {"--accurate", "--case", "--json", "--csv", "--version", "--help"})
        EXPECT_NE(run.console().find(option), std::string::npos) << option;
    EXPECT_EQ(run_with(run, "--version"), 0);
    EXPECT_EQ(run.console().rfind("terlfile " TERL_PROJECT_VERSION " (", 0), 0u) << run.console();
}

TEST(TerlfileOptions, BadOptionLine) {
    ProgramRun run;
    EXPECT_EQ(run_with(run, "--acurate"), 2);
    EXPECT_EQ(run.errors().rfind("terlfile: ", 0), 0u) << run.errors();
    EXPECT_EQ(run_with(run, "--case a.json --accurate"), 2);
    EXPECT_EQ(run.errors().rfind("terlfile: ", 0), 0u) << run.errors();
    // Values a range check alone lets through or that no machine can serve; a case that never
    // ends. (Before: an abort on nan, a hundred thousand threads asked for, memory filled.)
    const struct {
        const char* arguments;
        const char* error;
    } cases[] = {
        {"--case a.json --tolerance nan", "terlfile: --tolerance: not a finite number: nan"},
        {"--case a.json --tolerance inf", "terlfile: --tolerance: not a finite number: inf"},
        {"--case a.json --threads 100000", "terlfile: --threads: Value 100000 not in range 0 to 1024"},
        {"--case /dev/zero", "terlfile: cannot read file \"/dev/zero\": it is larger than 256 MiB\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_with(run, c.arguments), 2) << c.arguments;
        EXPECT_EQ(run.errors().rfind(c.error, 0), 0u) << c.arguments << ": " << run.errors();
    }
}

// A homogeneous half-space given as two identical layers: on the axis the results must be the
// closed forms (surface: sigma_zz = -q, sigma_xx = sigma_yy = -(1 + 2 nu) q / 2,
// w = 2 (1 - nu^2) q a / E; at depth z: sigma_zz = -q (1 - z^3 / R^3)).
TEST(TerlfileOptions, CaseToJsonAndCsv) {
    ProgramRun run;
    write_file(run.file("case.json"), R"({"layers": [{"E": 200, "nu": 0.3, "thickness": 150},
  {"E": 200, "nu": 0.3}],
 "loads": [{"x": 100, "y": -50, "radius": 120, "pressure": 0.6}],
 "points": [{"x": 100, "y": -50, "z": 0}, {"x": 100, "y": -50, "z": 150}, {"x": 100, "y": -50, "z": 400}]})");
    ASSERT_EQ(run_with(run, "--case case.json --json out.json --csv out.csv"), 0) << run.errors();
    const auto results = terl::parse_results(file_text(run.file("out.json")));
    ASSERT_EQ(results.size(), 4u);  // the interface point twice
    EXPECT_EQ(results[1].layer, 1);
    EXPECT_EQ(results[2].layer, 2);
    const double q = 0.6, a = 120, E = 200, nu = 0.3;
    const terl_test::HalfSpaceResponse surface = terl_test::half_space_surface(q, a, E, nu, 0.0);
    EXPECT_NEAR(results[0].stress.zz, surface.sigma_z, 1e-9);
    EXPECT_NEAR(results[0].stress.xx, surface.sigma_r, 1e-9);
    EXPECT_NEAR(results[0].displacement.z, surface.u_z, 1e-9);
    for (std::size_t i = 1; i < 4; ++i) {
        const double z = results[i].point.z;
        EXPECT_NEAR(results[i].stress.zz, terl_test::half_space_axis(q, a, E, nu, z).sigma_z, 1e-6 * q) << z;
        EXPECT_NEAR(results[i].stress.xz, 0.0, 1e-6 * q) << z;
    }
    const std::string csv = file_text(run.file("out.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);
    EXPECT_EQ(csv.rfind("x,y,z,layer,stress_xx,", 0), 0u);
    EXPECT_NE(run.console().find("sigma_zz"), std::string::npos);
}

struct ErrorCase {
    const char* name;
    const char* text;  // nullptr: no file
    int status;
    const char* error;
};

TEST(TerlfileOptions, CaseErrors) {
    const ErrorCase cases[] = {
        {"bad value",
         R"({"layers": [{"E": 3000, "nu": 0.35, "thickness": 100}, {"E": 300, "nu": 0.35, "thickness": 250},
 {"E": 50, "nu": 0.7}], "loads": [{"x": 0, "y": 0, "force": 40000, "pressure": 0.8}],
 "points": [{"x": 0, "y": 0, "z": 0}]})",
         3, "terlfile: layers[2].nu = 0.7 is outside -1 < nu <= 0.5, file \"case.json\"\n"},
        {"unknown key",
         R"({"layers": [{"E": 3000, "nu": 0.35}], "loads": [{"x": 0, "y": 0, "force": 40000, "pressure": 0.8}],
 "points": [{"x": 0, "y": 0, "depth": 0}]})",
         3, "terlfile: points[0].depth is not a known key (known: x, y, z), file \"case.json\"\n"},
        {"malformed", "{\"layers\": [\n  {\"E\": 3000,, \"nu\": 0.3}]}", 2,
         "terlfile: malformed JSON at line 2, column 14: "},
        {"missing file", nullptr, 2, "terlfile: cannot open file \"case.json\"\n"},
        {"force and pressure giving no finite radius",
         R"({"layers": [{"E": 3000, "nu": 0.35}], "loads": [{"x": 0, "y": 0, "force": 1e308, "pressure": 1e-300}],
 "points": [{"x": 0, "y": 0, "z": 10}]})",
         3, "terlfile: loads[0].force = 1e+308 with pressure = 1e-300 gives a contact radius of inf mm; "
            "force and pressure must give a finite radius above 0, file \"case.json\"\n"},
        {"point too far for its depth",
         R"({"layers": [{"E": 3000, "nu": 0.35, "thickness": 100}, {"E": 50, "nu": 0.4}],
 "loads": [{"x": 0, "y": 0, "radius": 100, "pressure": 0.7}],
 "points": [{"x": 0, "y": 0, "z": 10}, {"x": 1e11, "y": 0, "z": 200}]})",
         3, "terlfile: points[1] lies too far from the centre of the load (1e+11 mm) for the integration at "
            "depth 200 mm in layer 2: at most "},
    };
    for (const ErrorCase& c : cases) {
        ProgramRun run;
        if (c.text) write_file(run.file("case.json"), c.text);
        EXPECT_EQ(run_with(run, "--case case.json --json out.json"), c.status) << c.name;
        EXPECT_EQ(run.errors().rfind(c.error, 0), 0u) << c.name << ": " << run.errors();
        EXPECT_FALSE(std::filesystem::exists(run.file("out.json"))) << c.name;
    }
}

// A case or deck meant to break the program: each ends with one short error line and its
// status, never a crash, an abort or NaN in a file. (Before: SIGSEGV on the nesting, an abort
// on 1e400 and on the thin layer's --json, NaN with status 0 on 1e-310 and on moduli 1e300 on
// 1e-300, "malformed JSON" for a folder, and *** rows with status 0 from --accurate.)
TEST(TerlfileOptions, HostileInputEndsCleanly) {
    const std::string layer_on = R"(, "nu": 0.35}], "loads": [{"x": 0, "y": 0, "radius": 100, "pressure": 0.7}],
 "points": [{"x": 0, "y": 0, "z": 10}]})";
    const struct {
        const char* name;
        std::string case_text;  // written as case.json when the deck is empty
        std::string deck;       // written as TERLOMA.in (the case option is then not given)
        const char* arguments;
        int status;
        std::string error;  // the start of standard error
    } cases[] = {
        {"case nested 100000 deep", R"({"layers": )" + std::string(100000, '[') + std::string(100000, ']') + "}", "",
         "--case case.json --json out.json", 3, "terlfile: layers[0][0][0]"},
        {"modulus 1e400", R"({"layers": [{"E": 1e400)" + layer_on, "", "--case case.json --json out.json", 3,
         "terlfile: layers[0].E = 1e400 is not a finite number, file \"case.json\"\n"},
        {"modulus 1e-310", R"({"layers": [{"E": 1e-310)" + layer_on, "", "--case case.json --json out.json", 3,
         "terlfile: layers[0].E = 1e-310 is too close to 0 for a double"},
        {"modulus twice", R"({"layers": [{"E": 3000, "E": 30)" + layer_on, "", "--case case.json --json out.json",
         3, "terlfile: layers[0].E appears twice, file \"case.json\"\n"},
        {"moduli 1e300 on 1e-300",
         R"({"layers": [{"E": 1e300, "nu": 0.35, "thickness": 100}, {"E": 1e-300)" + layer_on, "",
         "--case case.json --json out.json --csv out.csv", 3,
         "terlfile: points[0] cannot be evaluated in layer 1: its stress xx comes out as nan; the case's values "
         "lie beyond what double precision can compute, file \"case.json\"\n"},
        {"a folder as the case", "", "", "--case folder --json out.json", 2,
         "terlfile: cannot read file \"folder\": it is a folder\n"},
        {"--accurate, top modulus 2e-38", "", "3\n2e-38 300 50\n0.35 0.35 0.4\n100 250\n40000 0.8\n1\n0 0\n1\n",
         "--accurate --json out.json", 3,
         "terlfile: point 1 (depth 0 mm, distance 0 mm) cannot be evaluated: a value is beyond the single-precision "
         "range, line 7, unit 1, file \"TERLOMA.in\"\n"},
        {"--json, top layer 1e-30 mm thick", "", "3\n3000 300 50\n0.35 0.35 0.4\n1e-30 250\n40000 0.8\n1\n0 0\n1\n",
         "--json out.json", 3,
         "terlfile: point 1 (depth 0 mm, distance 0 mm) cannot be evaluated: the contact radius is too large for "
         "the integration at its depth under a top layer 1e-30 mm thick (a radius of at most "},
        {"--accurate, subnormal modulus", "", "3\n3000 1e-40 50\n0.35 0.35 0.4\n100 250\n40000 0.8\n1\n0 0\n1\n",
         "--accurate --json out.json", 3,
         "terlfile: modulus of layer 2 = 1e-40 is below the smallest normal single-precision number "
         "(1.1754944e-38), line 2, unit 1, file \"TERLOMA.in\"\n"},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        std::filesystem::create_directory(run.file("folder"));
        if (!c.case_text.empty()) write_file(run.file("case.json"), c.case_text);
        if (!c.deck.empty()) {
            write_file(run.file("TERLOMA.in"), c.deck);
            std::filesystem::copy_file(std::string(TERL_SOURCE_DIR) + "/examples/gauss.qua", run.file("gauss.qua"));
        }
        EXPECT_EQ(run_with(run, c.arguments), c.status) << c.name;
        const std::string error = run.errors();
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
        EXPECT_LE(error.size(), 300u) << c.name;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << c.name << ": " << error;
        EXPECT_FALSE(std::filesystem::exists(run.file("out.json"))) << c.name;
        EXPECT_FALSE(std::filesystem::exists(run.file("out.csv"))) << c.name;
        const std::string report = std::filesystem::exists(run.file("TERLOMA.out")) ? run.report() : "";
        EXPECT_EQ(report.find("*"), std::string::npos) << c.name << "\n" << report;
        EXPECT_EQ(report.find("nan"), std::string::npos) << c.name << "\n" << report;
    }
}

// --accurate on the dual-wheel deck of points midway between the wheels: the same report
// layout as the classic run; the combined shear there is zero by symmetry (the classic column
// holds twice one wheel's value); the normal stresses agree with the classic ones to its
// single precision below the surface (on it, outside the wheels, the exact SigmaZ is 0,
// where the classic one is 0.0143); --json gives the deck's points with x = R, y = 0.
TEST(TerlfileOptions, AccurateDualWheelDeck) {
    ProgramRun run;
    const std::string dir = std::string(TERL_SOURCE_DIR) + "/tests/driver/cases/dual-155/";
    std::filesystem::copy_file(dir + "TERLOMA.in", run.file("TERLOMA.in"));
    ASSERT_EQ(run_with(run, "--accurate --json out.json"), 0) << run.errors();
    const auto got = terl_test::lines_of(run.report());
    const auto classic = terl_test::lines_of(file_text(dir + "expected.out"));
    ASSERT_EQ(got.size(), classic.size());
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(got[i], classic[i]);
    for (std::size_t i = 8; i < got.size(); ++i) {
        terl_test::ReportRow g, c;
        bool ok_g = false, ok_c = false;
        terl_test::parse_row(got[i], g, ok_g);
        terl_test::parse_row(classic[i], c, ok_c);
        ASSERT_TRUE(ok_g && ok_c) << got[i];
        EXPECT_EQ(g.Z, c.Z);
        EXPECT_EQ(g.second, c.second);
        EXPECT_EQ(g.values[3], 0.0) << got[i];  // TaoRZ: the combined xz shear
        if (g.Z == 0.0) {
            EXPECT_NEAR(g.values[0], 0.0, 1e-9) << got[i];  // no pressure outside the wheels
        } else {
            EXPECT_NEAR(g.values[0], c.values[0], 2e-3 * 0.8) << got[i];  // SigmaZ
        }
        EXPECT_NEAR(g.values[4], c.values[4], 2e-3 * c.values[4]) << got[i];  // DispZ
    }
    const auto results = terl::parse_results(file_text(run.file("out.json")));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[1].point.x, 155.0);
    EXPECT_EQ(results[1].point.y, 0.0);
    EXPECT_EQ(results[1].point.z, 100.0);
    EXPECT_NEAR(results[1].stress.xz, 0.0, 1e-9);
}

// --accurate with a point far beyond what its depth allows: refused by its place in the deck,
// as the classic run refuses it, instead of running out of memory.
TEST(TerlfileOptions, AccurateDeckPointTooFar) {
    ProgramRun run;
    write_file(run.file("TERLOMA.in"), "3\n3000 300 50\n0.35 0.35 0.4\n100 250\n40000 0.8\n2\n100 0\n200 1e11\n1\n");
    EXPECT_EQ(run_with(run, "--accurate"), 3);
    const std::string error = run.errors();
    EXPECT_EQ(error.rfind("terlfile: point 2 (depth 200 mm, distance 1e+11 mm) cannot be evaluated: it lies too "
                          "far from the wheel for the integration at its depth (at most ", 0),
              0u)
        << error;
    EXPECT_NE(error.find("), line 8, unit 1, file \"TERLOMA.in\"\n"), std::string::npos) << error;
}

// --json and --csv with a deck and no --accurate: the classic report and console, byte for
// byte, and the files with the deck's points by the engine.
TEST(TerlfileOptions, ClassicDeckWithFiles) {
    ProgramRun run;
    const std::string dir = std::string(TERL_SOURCE_DIR) + "/tests/driver/cases/dual-155/";
    std::filesystem::copy_file(dir + "TERLOMA.in", run.file("TERLOMA.in"));
    std::filesystem::copy_file(std::string(TERL_SOURCE_DIR) + "/examples/gauss.qua", run.file("gauss.qua"));
    ASSERT_EQ(run_with(run, "--json out.json --csv out.csv"), 0) << run.errors();
    EXPECT_EQ(run.report(), file_text(dir + "expected.out"));
    EXPECT_EQ(run.console(), file_text(dir + "expected.console"));
    const auto results = terl::parse_results(file_text(run.file("out.json")));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].point.x, 155.0);
    EXPECT_EQ(results[2].layer, 2);
    EXPECT_NEAR(results[1].stress.xz, 0.0, 1e-9);
    const std::string csv = file_text(run.file("out.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);
}

// A deck's point typed at the sum of the typed thicknesses (119.137 + 646.973 = 766.11, whose
// single-precision sum is not the float of 766.11) is on the interface in the result files
// too, as in the report: two results at the depth as typed, one in each layer.
TEST(TerlfileOptions, ResultFilesTakeInterfacePointsByTheTypedValue) {
    ProgramRun run;
    write_file(run.file("TERLOMA.in"), "3\n3000 300 50\n0.35 0.35 0.40\n119.137 646.973\n40000 0.8\n2\n766.11 0\n766.1 0\n1\n");
    std::filesystem::copy_file(std::string(TERL_SOURCE_DIR) + "/examples/gauss.qua", run.file("gauss.qua"));
    ASSERT_EQ(run_with(run, "--json out.json"), 0) << run.errors();
    const auto results = terl::parse_results(file_text(run.file("out.json")));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].point.z, 766.11);
    EXPECT_EQ(results[1].point.z, 766.11);
    EXPECT_EQ(results[2].point.z, 766.1);
    EXPECT_EQ(results[0].layer, 2);
    EXPECT_EQ(results[1].layer, 3);
    EXPECT_EQ(results[2].layer, 2);
    // A bonded interface carries the vertical stress across; the horizontal one jumps with
    // the modulus (300 above, 50 below).
    EXPECT_NEAR(results[0].stress.zz, results[1].stress.zz, 1e-8);
    EXPECT_GT(results[0].stress.xx, 10.0 * results[1].stress.xx);
}

}  // namespace

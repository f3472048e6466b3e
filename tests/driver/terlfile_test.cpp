// End-to-end runs of the built program in fresh temporary folders.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "support/test_files.hpp"

namespace fs = std::filesystem;

namespace {

using terl_test::file_text;
using terl_test::write_file;

const fs::path kSource = TERL_SOURCE_DIR;
const fs::path kCases = kSource / "tests/driver/cases";
const std::string kOldReport = "an old report\n";

std::string joined(const std::vector<std::string>& lines, std::size_t first, std::size_t last) {
    std::string text;
    for (std::size_t i = first; i < last && i < lines.size(); ++i) text += lines[i] + "\n";
    return text;
}

using RunFolder = terl_test::ProgramRun;

// The files installed with the programs, as the build tree lays them out beside terlfile.
const fs::path kInstalled = fs::path(TERLFILE_PROGRAM).parent_path().parent_path() / "share/terl";
using terl_test::lines_of;

std::string example_deck() { return file_text(kCases / "three-layer-dual/TERLOMA.in"); }
std::string shipped_gauss() { return file_text(kSource / "examples/gauss.qua"); }

// Lines first..last (from 1) of text replaced by `replacement` (whole lines, "" to drop them).
std::string with_lines(const std::string& text, int first, int last, const std::string& replacement) {
    const std::vector<std::string> lines = lines_of(text);
    return joined(lines, 0, static_cast<std::size_t>(first - 1)) + replacement +
           joined(lines, static_cast<std::size_t>(last), lines.size());
}

}  // namespace

// Whole report, console, standard error and exit status against the files of each case
// folder, checked by hand against the record layouts (standard error empty unless the folder
// has expected.errors). Every run starts with an old report in place, which a run that writes
// its echo replaces.
TEST(Terlfile, CaseFolders) {
    const char* cases[] = {
        "three-layer-dual",  // the example deck: two interface points, dual wheel
        "single-wheel",      // three layers, interface points on and off the axis
        "five-layer",        // four interfaces, each met on the axis
        "homogeneous",       // equal layers: the closed-form half-space
        "dual-155",          // both wheels 155 mm from the points
        "wheel-code-2.5",    // neither configuration: echo and heading only
        "no-points",         // NP = 0: echo, wheel line and heading
    };
    for (const char* name : cases) {
        const fs::path folder = kCases / name;
        RunFolder run;
        write_file(run.file("TERLOMA.in"), file_text(folder / "TERLOMA.in"));
        write_file(run.file("gauss.qua"), shipped_gauss());
        write_file(run.file("TERLOMA.out"), kOldReport);
        const int status = run.run();
        EXPECT_EQ(status, std::stoi(file_text(folder / "expected.status"))) << name;
        EXPECT_EQ(run.report(), file_text(folder / "expected.out")) << name;
        EXPECT_EQ(run.console(), file_text(folder / "expected.console")) << name;
        EXPECT_EQ(run.errors(), file_text(folder / "expected.errors")) << name;
    }
}

// The shipped examples are the decks of the case folders of the same name.
TEST(Terlfile, ExamplesMatchTheirCases) {
    for (const char* name : {"three-layer-dual", "single-wheel", "five-layer"}) {
        EXPECT_EQ(file_text(kSource / "examples" / name / "TERLOMA.in"),
                  file_text(kCases / name / "TERLOMA.in"))
            << name;
    }
}

// The dual wheel's TaoRZ column is the plain sum of the wheels' shears, each in its own radial
// direction; between the wheels that is not the shear along the line through them, which
// --accurate gives. The run says so in one line on standard error where it matters, and not
// for shears that are rounding noise (the surface) or points beyond the second wheel.
TEST(Terlfile, DualWheelPlainSumShearIsNoted) {
    const std::string structure = "3\n3000 300 50\n0.35 0.35 0.40\n100 250\n40000 0.8\n";
    const auto notes = [](const std::string& errors) {
        std::string found;
        for (const std::string& line : lines_of(errors))
            if (line.find("TaoRZ of the dual wheel") != std::string::npos) found += line + "\n";
        return found;
    };
    const struct {
        const char* what;
        std::string points;
        std::string named;  // "" for no note
    } cases[] = {
        {"on the first wheel's axis and midway", "2\n100 0\n100 155\n", "points 1 and 2"},
        {"beyond the second wheel", "2\n100 400\n350 600\n", ""},
        {"on the surface", "2\n0 0\n0 155\n", ""},
    };
    for (const auto& c : cases) {
        RunFolder run;
        write_file(run.file("TERLOMA.in"), structure + c.points + "2\n");
        write_file(run.file("gauss.qua"), shipped_gauss());
        ASSERT_EQ(run.run(), 0) << c.what;
        EXPECT_EQ(notes(run.errors()),
                  c.named.empty() ? ""
                                  : "terlfile: warning: TaoRZ of the dual wheel is the plain sum of the "
                                    "two wheels' shears, each in its own radial direction; at " + c.named +
                                        " it differs from the combined shear along the line through the "
                                        "wheels by more than 1 % of the run's largest TaoRZ: terlfile "
                                        "--accurate gives the combined shear\n")
            << c.what;
        RunFolder single;
        write_file(single.file("TERLOMA.in"), structure + c.points + "1\n");
        write_file(single.file("gauss.qua"), shipped_gauss());
        ASSERT_EQ(single.run(), 0) << c.what;
        EXPECT_EQ(notes(single.errors()), "") << c.what;
    }

    // What the note claims, against the engine: on the first wheel's axis the first wheel's
    // own shear is zero, so the combined shear is the second wheel's with its sign turned;
    // midway the two wheels' shears cancel by symmetry.
    RunFolder classic;
    RunFolder accurate;
    for (RunFolder* run : {&classic, &accurate}) {
        write_file(run->file("TERLOMA.in"), structure + cases[0].points + "2\n");
        write_file(run->file("gauss.qua"), shipped_gauss());
    }
    ASSERT_EQ(classic.run(), 0);
    ASSERT_EQ(accurate.run_with("--accurate"), 0);
    std::vector<terl_test::ReportRow> rows[2];
    for (int k = 0; k < 2; ++k) {
        for (const std::string& line : lines_of((k == 0 ? classic : accurate).report())) {
            terl_test::ReportRow row;
            bool ok = false;
            terl_test::parse_row(line, row, ok);
            if (ok) rows[k].push_back(row);
        }
        ASSERT_EQ(rows[k].size(), 4u);  // depth 100 is the first interface: two rows a point
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const double plain = rows[0][i].values[3];
        ASSERT_GT(std::abs(plain), 0.01) << "row " << i;
        EXPECT_NEAR(rows[1][i].values[3], i < 2 ? -plain : 0.0, 0.01 * std::abs(plain)) << "row " << i;
    }
}

// Dual wheel with every point 155 mm from the first wheel: the second wheel is 155 mm away
// too, so its console values repeat the first wheel's and every reported response is twice
// the single-wheel one (to the four digits shown).
TEST(Terlfile, DualWheelAt155IsTwiceTheSingleWheel) {
    const std::string dual_deck = file_text(kCases / "dual-155/TERLOMA.in");
    const int lines = static_cast<int>(lines_of(dual_deck).size());
    RunFolder dual;
    RunFolder single;
    write_file(dual.file("TERLOMA.in"), dual_deck);
    write_file(single.file("TERLOMA.in"), with_lines(dual_deck, lines, lines, "1\n"));
    for (RunFolder* run : {&dual, &single}) {
        write_file(run->file("gauss.qua"), shipped_gauss());
        ASSERT_EQ(run->run(), 0);
    }
    const std::vector<std::string> console = lines_of(dual.console());
    const std::size_t echo = 6;
    const std::size_t half = (console.size() - echo) / 2;
    ASSERT_GT(half, 0u);
    EXPECT_EQ(joined(console, echo, echo + half), joined(console, echo + half, console.size()));

    const std::vector<std::string> dual_rows = lines_of(dual.report());
    const std::vector<std::string> single_rows = lines_of(single.report());
    ASSERT_EQ(dual_rows.size(), single_rows.size());
    for (std::size_t row = 9; row < dual_rows.size(); ++row) {
        EXPECT_EQ(dual_rows[row].substr(0, 16), single_rows[row].substr(0, 16));
        for (std::size_t field = 16; field < 104; field += 11) {
            const double twice = std::stod(dual_rows[row].substr(field, 11));
            const double once = std::stod(single_rows[row].substr(field, 11));
            // The last shown digit of each value is rounded: half a unit of it each.
            const double unit = std::abs(twice) * 1e-3;
            EXPECT_NEAR(twice, 2.0 * once, unit) << "row " << row + 1 << ", column " << field + 1;
        }
    }
}

// Failures and refusals on variants of the example deck and the shipped table. "Old": the run
// stops before its first record, the old report stays as it was and the console is empty.
// "Echo": the report and the console hold the six echo records.
TEST(Terlfile, FailuresAndRefusals) {
    enum class Report { Old, Echo };
    enum class File { Deck, Gauss };
    const std::string fifteen_points = [] {
        std::string text = "15\n";
        for (int i = 1; i <= 14; ++i) text += "50 " + std::to_string(10 * i) + "\n";
        return text + "100 0\n2\n";
    }();
    const std::string in_deck = ", unit 1, file \"TERLOMA.in\"";
    const std::string comma_hint =
        "; a comma between two digits separates two values (\"0,35\" is 0 and 35): for one "
        "number write a decimal point (0.35)";
    const struct {
        const char* what;
        File file;
        int first, last;  // lines replaced
        std::string replacement;
        int status;
        std::string message;
        Report report;
    } cases[] = {
        {"layer count", File::Deck, 1, 1, "6\n", 3,
         "number of layers = 6 is outside the range 2 to 5, line 1" + in_deck, Report::Old},
        {"modulus", File::Deck, 2, 2, "3000 0 50\n", 3,
         "modulus of layer 2 = 0 is outside the range E > 0 MPa, line 2" + in_deck, Report::Old},
        {"Poisson's ratio", File::Deck, 3, 3, "0.35 0.6 0.40\n", 3,
         "Poisson's ratio of layer 2 = 0.6 is outside the range -1 < PR <= 0.5, line 3" + in_deck,
         Report::Old},
        {"Poisson's ratios with decimal commas", File::Deck, 3, 3, "0,35 0,35 0,40\n", 3,
         "warning: the rest of the line after the Poisson's ratios (0 35 0), \"35 0,40\", is "
         "ignored, line 3" + in_deck + comma_hint + "\nterlfile: Poisson's ratio of layer 2 = 35 is "
         "outside the range -1 < PR <= 0.5, line 3" + in_deck + comma_hint,
         Report::Old},
        {"Poisson's ratios over two lines", File::Deck, 3, 3, "0.35\n0.35 -1\n", 3,
         "Poisson's ratio of layer 3 = -1 is outside the range -1 < PR <= 0.5, line 4" + in_deck,
         Report::Old},
        {"thickness", File::Deck, 4, 4, "100 -250\n", 3,
         "thickness of layer 2 = -250 is outside the range H > 0 mm, line 4" + in_deck, Report::Old},
        {"load", File::Deck, 5, 5, "0 0.8\n", 3,
         "wheel load = 0 is outside the range load > 0 N, line 5" + in_deck, Report::Old},
        {"pressure", File::Deck, 5, 5, "40000 -0.8\n", 3,
         "tyre pressure = -0.8 is outside the range pressure > 0 MPa, line 5" + in_deck, Report::Old},
        {"not a finite number", File::Deck, 2, 2, "3000 NaN 50\n", 2,
         "input conversion error: \"NaN\" is not a finite real number (modulus of layer 2), "
         "line 2" + in_deck,
         Report::Old},
        {"point count", File::Deck, 6, 6, "51\n", 3,
         "number of points = 51 is outside the range 0 to 50, line 6" + in_deck, Report::Echo},
        {"integer written as real", File::Deck, 6, 6, "2.0\n", 2,
         "input conversion error: \"2.0\" is not an integer (number of points), line 6" + in_deck,
         Report::Echo},
        {"negative depth", File::Deck, 7, 7, "-100 0\n", 3,
         "depth of point 1 = -100 is outside the range depth >= 0 mm, line 7" + in_deck, Report::Echo},
        {"negative distance", File::Deck, 8, 8, "350 -155\n", 3,
         "distance of point 2 = -155 is outside the range distance >= 0 mm, line 8" + in_deck,
         Report::Echo},
        {"too many result rows", File::Deck, 6, 9, fifteen_points, 3,
         "number of result rows = 32 is outside the range 0 to 30 (a row per point and wheel, "
         "two for a point on an interface: at most 30 points under a single wheel, 15 under a "
         "dual wheel), line 6" + in_deck,
         Report::Echo},
        {"deck ends after the load line", File::Deck, 6, 9, "", 2,
         "end of file while reading the number of points, line 6" + in_deck, Report::Echo},
        {"deck ends inside the points", File::Deck, 8, 9, "", 2,
         "end of file while reading the depth and distance of point 2, line 8" + in_deck,
         Report::Echo},
        {"odd Gauss node count", File::Gauss, 1, 1, "7\n", 3,
         "node count of set 1 = 7 is outside the even counts 2 to 10, line 1, unit 27, file "
         "\"gauss.qua\"",
         Report::Old},
        {"Gauss table of two blocks", File::Gauss, 13, 18, "", 2,
         "end of file while reading the node count of set 3, line 13, unit 27, file \"gauss.qua\"",
         Report::Old},
    };
    const std::vector<std::string> expected_report =
        lines_of(file_text(kCases / "three-layer-dual/expected.out"));
    const std::string echo = joined(expected_report, 0, 6);
    for (const auto& c : cases) {
        RunFolder run;
        const bool deck = c.file == File::Deck;
        write_file(run.file("TERLOMA.in"),
                   deck ? with_lines(example_deck(), c.first, c.last, c.replacement) : example_deck());
        write_file(run.file("gauss.qua"), deck ? shipped_gauss()
                                               : with_lines(shipped_gauss(), c.first, c.last,
                                                            c.replacement));
        write_file(run.file("TERLOMA.out"), kOldReport);
        EXPECT_EQ(run.run(), c.status) << c.what;
        EXPECT_EQ(run.errors(), "terlfile: " + c.message + "\n") << c.what;
        EXPECT_EQ(run.report(), c.report == Report::Old ? kOldReport : echo) << c.what;
        EXPECT_EQ(run.console(), c.report == Report::Old ? "" : echo) << c.what;
    }
}

// Missing input files are created empty and then meet the end of the file, the table first;
// the message says so and what to do, naming the installed files by their real path; an
// empty file left by an earlier run says the same.
TEST(Terlfile, MissingInputFiles) {
    {
        RunFolder run;
        write_file(run.file("TERLOMA.in"), example_deck());
        write_file(run.file("TERLOMA.out"), kOldReport);
        EXPECT_EQ(run.run(), 2);
        EXPECT_EQ(run.errors(),
                  "terlfile: end of file while reading the node count of set 1, line 1, unit 27, "
                  "file \"gauss.qua\"; gauss.qua did not exist and was created empty: copy " +
                      kInstalled.string() + "/gauss.qua here\n");
        EXPECT_TRUE(fs::exists(run.file("gauss.qua")));
        EXPECT_EQ(fs::file_size(run.file("gauss.qua")), 0u);
        EXPECT_EQ(run.report(), kOldReport);
        EXPECT_EQ(file_text(run.file("TERLOMA.in")), example_deck());
    }
    {
        RunFolder run;
        write_file(run.file("gauss.qua"), shipped_gauss());
        EXPECT_EQ(run.run(), 2);
        EXPECT_EQ(run.errors(),
                  "terlfile: end of file while reading the number of layers, line 1, unit 1, "
                  "file \"TERLOMA.in\"; TERLOMA.in did not exist and was created empty: "
                  "fill it in with dazuvav or an editor (" +
                      kInstalled.string() + "/examples holds three decks)\n");
        EXPECT_EQ(fs::file_size(run.file("TERLOMA.in")), 0u);
        EXPECT_EQ(run.report(), "");  // created at the start, never written
    }
    {
        RunFolder run;
        write_file(run.file("gauss.qua"), shipped_gauss());
        write_file(run.file("TERLOMA.in"), "");
        EXPECT_EQ(run.run(), 2);
        EXPECT_EQ(run.errors(),
                  "terlfile: end of file while reading the number of layers, line 1, unit 1, "
                  "file \"TERLOMA.in\"; TERLOMA.in is empty: fill it in with dazuvav or an editor (" +
                      kInstalled.string() + "/examples holds three decks)\n");
    }
    {
        RunFolder run;
        write_file(run.file("TERLOMA.in"), example_deck());
        write_file(run.file("gauss.qua"), "");
        EXPECT_EQ(run.run(), 2);
        EXPECT_EQ(run.errors(),
                  "terlfile: end of file while reading the node count of set 1, line 1, unit 27, "
                  "file \"gauss.qua\"; gauss.qua is empty: copy " +
                      kInstalled.string() + "/gauss.qua here\n");
        EXPECT_TRUE(fs::exists(kInstalled / "gauss.qua"));
        EXPECT_TRUE(fs::exists(kInstalled / "examples/single-wheel/TERLOMA.in"));
    }
}

// A report that cannot be written never ends with status 0: a full device, a report name
// that is a folder; and a console that cannot be written.
TEST(Terlfile, UnwritableOutput) {
    {
        RunFolder run;
        write_file(run.file("TERLOMA.in"), example_deck());
        write_file(run.file("gauss.qua"), shipped_gauss());
        fs::create_symlink("/dev/full", run.file("TERLOMA.out"));
        EXPECT_EQ(run.run(), 2);
        EXPECT_EQ(run.errors(), "terlfile: error while writing, unit 47, file \"TERLOMA.out\"\n");
        EXPECT_EQ(run.console(), "");
    }
    {
        RunFolder run;
        write_file(run.file("TERLOMA.in"), example_deck());
        write_file(run.file("gauss.qua"), shipped_gauss());
        fs::create_directory(run.file("TERLOMA.out"));
        EXPECT_EQ(run.run(), 2);
        EXPECT_EQ(run.errors(),
                  "terlfile: cannot open or create the file, unit 47, file \"TERLOMA.out\"\n");
        EXPECT_EQ(run.console(), "");
    }
    {
        RunFolder run;
        write_file(run.file("TERLOMA.in"), example_deck());
        write_file(run.file("gauss.qua"), shipped_gauss());
        EXPECT_EQ(run.run("", TERLFILE_PROGRAM, "/dev/full"), 2);
        EXPECT_EQ(run.errors(), file_text(kCases / "three-layer-dual/expected.errors") +
                                    "terlfile: error while writing to standard output\n");
        EXPECT_EQ(run.report(), file_text(kCases / "three-layer-dual/expected.out"));
    }
}

// Warnings of likely mistakes go to standard error alone: the run ends normally with a whole
// report (echo, wheel line or none, heading, a row per point and layer), and where the deck
// can be written plainly as the program understood it, report and console are those of the
// plain deck, which runs without a warning.
TEST(Terlfile, WarningsLeaveTheRunAsItIs) {
    const std::string deck = ", unit 1, file \"TERLOMA.in\"";
    const std::string units =
        " mm (is the load in newtons, kN x 1000, and the pressure in megapascals, kPa / 1000?)";
    // A contact radius of 4 mm: the classic rows of the point on the first interface are far off.
    const std::string small_radius_note =
        "the rows of point 1 show the accurate values, as terlfile --accurate gives them: their classic "
        "values lie more than 0.9 % (on the surface 7.0 %) of the run's largest magnitudes from them";
    const struct {
        const char* what;
        int line;                 // line of the example deck replaced
        std::string replacement;  // with its line end
        std::string understood;   // the same line as the program read it, "" when none
        std::string warning;      // "" for none
        std::size_t report_lines;
        std::string note = "";    // the line naming replaced rows, "" for none
    } cases[] = {
        {"comment after the moduli", 2, "3000 300 50 MPa, 20 below\n", "3000 300 50\n", "", 12},
        {"a modulus too many", 2, "3000 300 50 20\n", "3000 300 50\n",
         "the rest of the line after the moduli (3000 300 50), \"20\", is ignored, line 2" + deck +
             "; is it a value too many?",
         12},
        {"thickness with a decimal comma", 4, "100,5 250\n", "100 5\n",
         "the rest of the line after the thicknesses (100 5), \"250\", is ignored, line 4" + deck +
             "; a comma between two digits separates two values (\"100,5\" is 100 and 5): for "
             "one number write a decimal point (100.5)",
         11},  // point 2 no longer on an interface
        {"load in kN", 5, "40 0.8\n", "",
         "contact radius = 3.99 mm from the wheel load 40 N and the tyre pressure 0.8 MPa is "
         "below 25" + units + ", line 5" + deck, 12, small_radius_note},
        {"pressure in kPa", 5, "40000 800\n", "",
         "contact radius = 3.99 mm from the wheel load 40000 N and the tyre pressure 800 MPa is "
         "below 25" + units + ", line 5" + deck, 12, small_radius_note},
        {"load in tenths of newtons", 5, "4000000 0.8\n", "",
         "contact radius = 1.26e+03 mm from the wheel load 4e+06 N and the tyre pressure 0.8 MPa "
         "is above 400" + units + ", line 5" + deck, 12},
        {"wheel code 3", 9, "3\n", "",
         "wheel code = 3 is neither 1 (single wheel) nor 2 (dual wheel): no point is evaluated, "
         "line 9" + deck, 7},
    };
    for (const auto& c : cases) {
        RunFolder run;
        write_file(run.file("TERLOMA.in"), with_lines(example_deck(), c.line, c.line, c.replacement));
        write_file(run.file("gauss.qua"), shipped_gauss());
        EXPECT_EQ(run.run(), 0) << c.what;
        EXPECT_EQ(run.other_errors(), (c.warning.empty() ? "" : "terlfile: warning: " + c.warning + "\n") +
                                    (c.note.empty() ? "" : "terlfile: warning: " + c.note + "\n"))
            << c.what;
        EXPECT_EQ(lines_of(run.report()).size(), c.report_lines) << c.what;
        EXPECT_EQ(run.console().find("warning"), std::string::npos) << c.what;
        EXPECT_EQ(run.report().find("warning"), std::string::npos) << c.what;
        if (c.understood.empty()) continue;
        RunFolder plain;
        write_file(plain.file("TERLOMA.in"), with_lines(example_deck(), c.line, c.line, c.understood));
        write_file(plain.file("gauss.qua"), shipped_gauss());
        EXPECT_EQ(plain.run(), 0) << c.what;
        EXPECT_EQ(plain.other_errors(), "") << c.what;
        EXPECT_EQ(run.report(), plain.report()) << c.what;
        EXPECT_EQ(run.console(), plain.console()) << c.what;
    }
}

// Hostile files and failing surroundings, end to end. Every case ends either with a correct
// report and status 0, or with one error line naming the failure, the unit and the file, a
// non-zero status, and a report that holds only complete records; never with NaN or Inf text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "program_run.hpp"

namespace {

using namespace terl_test;

const fs::path kSource = TERL_SOURCE_DIR;
const fs::path kCases = kSource / "tests/driver/cases";
const std::string kOldReport = "an old report\n";

std::string example_deck() { return file_text(kCases / "three-layer-dual/TERLOMA.in"); }
std::string example_report() { return file_text(kCases / "three-layer-dual/expected.out"); }
std::string example_console() { return file_text(kCases / "three-layer-dual/expected.console"); }
std::string shipped_gauss() { return file_text(kSource / "examples/gauss.qua"); }

std::string first_lines(const std::string& text, std::size_t count) {
    std::string kept;
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t i = 0; i < count && i < lines.size(); ++i) kept += lines[i] + "\n";
    return kept;
}

// The example deck with line `line` (from 1) replaced by `replacement` (whole lines).
std::string with_line(const std::string& text, std::size_t line, const std::string& replacement) {
    const std::vector<std::string> lines = lines_of(text);
    std::string changed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        changed += i + 1 == line ? replacement : lines[i] + "\n";
    }
    return changed;
}

std::string with_crlf(const std::string& text) {
    std::string changed;
    for (char c : text) changed += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return changed;
}

bool holds_not_a_number(const std::string& text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

// What the report holds after the run.
enum class Report {
    Old,       // the old report, untouched
    Echo,      // the example's six echo records
    Example,   // the example's whole report
    Complete,  // a new report of complete records, content not fixed here
    SameAs,    // the report and console of the deck `same_as` with the same table
};

struct Case {
    std::string what;
    std::function<void(const ProgramRun&)> prepare;  // writes or makes the run's files
    int status;
    std::string message;  // the whole error line without "terlfile: ", "" for status 0
    Report report;
    std::string same_as = "";
};

void check_case(const Case& c, const std::string& prefix = "") {
    ProgramRun run;
    write_file(run.file("TERLOMA.out"), kOldReport);
    c.prepare(run);
    const int status = run.run(prefix);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(run.other_errors(), c.message.empty() ? "" : "terlfile: " + c.message + "\n") << c.what;
    const std::string report = run.report();
    switch (c.report) {
        case Report::Old:
            EXPECT_EQ(report, kOldReport) << c.what;
            break;
        case Report::Echo:
            EXPECT_EQ(report, first_lines(example_report(), 6)) << c.what;
            break;
        case Report::Example:
            EXPECT_EQ(report, example_report()) << c.what;
            EXPECT_EQ(run.console(), example_console()) << c.what;
            break;
        case Report::Complete:
            EXPECT_NE(report, kOldReport) << c.what;
            EXPECT_TRUE(report.empty() || report.back() == '\n') << c.what;
            break;
        case Report::SameAs: {
            ProgramRun same;
            write_file(same.file("TERLOMA.in"), c.same_as);
            write_file(same.file("gauss.qua"), file_text(run.file("gauss.qua")));
            EXPECT_EQ(same.run(), 0) << c.what;
            EXPECT_EQ(report, same.report()) << c.what;
            EXPECT_EQ(run.console(), same.console()) << c.what;
            break;
        }
    }
    EXPECT_FALSE(holds_not_a_number(report)) << c.what << "\n" << report;
    EXPECT_FALSE(holds_not_a_number(run.console())) << c.what;
}

// Deck and table as given; either may be a folder instead of a file.
std::function<void(const ProgramRun&)> files(std::string deck, std::string gauss = shipped_gauss()) {
    return [deck, gauss](const ProgramRun& run) {
        write_file(run.file("TERLOMA.in"), deck);
        write_file(run.file("gauss.qua"), gauss);
    };
}

std::string bytes_0_to_255() {
    std::string text;
    for (int i = 0; i < 256; ++i) text += static_cast<char>(i);
    return text;
}

const std::string kMegabyte(1 << 20, ' ');

const std::string kDeck = ", unit 1, file \"TERLOMA.in\"";
const std::string kGauss = ", unit 27, file \"gauss.qua\"";

// End of file while reading `what` at line `line`.
std::string deck_eof(const std::string& what, int line) {
    return "end of file while reading " + what + ", line " + std::to_string(line) + kDeck;
}

std::string gauss_eof(const std::string& what, int line) {
    return "end of file while reading " + what + ", line " + std::to_string(line) + kGauss;
}

// What the end-of-file report adds for an empty file: the installed copies, as the build tree
// lays them out beside terlfile.
const std::filesystem::path kInstalled =
    std::filesystem::path(TERLFILE_PROGRAM).parent_path().parent_path() / "share/terl";
const std::string kEmptyDeck =
    "; TERLOMA.in is empty: fill it in with dazuvav or an editor (" + (kInstalled / "examples").string() +
    " holds three decks)";
const std::string kEmptyGauss = "; gauss.qua is empty: copy " + (kInstalled / "gauss.qua").string() + " here";

std::string not_a_real(const std::string& text, const std::string& item, int line) {
    return "input conversion error: \"" + text + "\" is not a finite real number (" + item +
           "), line " + std::to_string(line) + kDeck;
}

std::string not_an_integer(const std::string& text, const std::string& item, int line) {
    return "input conversion error: \"" + text + "\" is not an integer (" + item + "), line " +
           std::to_string(line) + kDeck;
}

}  // namespace

// Files that are folders, hold nothing readable, or hold one enormous line.
TEST(HostileFiles, FoldersBinaryAndLongLines) {
    const std::string deck = example_deck();
    const Case cases[] = {
        {"deck is a folder",
         [](const ProgramRun& run) {
             fs::create_directory(run.file("TERLOMA.in"));
             write_file(run.file("gauss.qua"), shipped_gauss());
         },
         2, "error while reading the number of layers, line 1" + kDeck, Report::Old},
        {"table is a folder",
         [deck](const ProgramRun& run) {
             write_file(run.file("TERLOMA.in"), deck);
             fs::create_directory(run.file("gauss.qua"));
         },
         2, "error while reading the node count of set 1, line 1" + kGauss, Report::Old},
        {"deck of blank lines only", files("\n \n\t\n\r\n"), 2, deck_eof("the number of layers", 5),
         Report::Old},
        {"table of blank lines only", files(deck, "\n\n  \n"), 2,
         gauss_eof("the node count of set 1", 4), Report::Old},
        {"binary deck", files(bytes_0_to_255()), 2,
         not_an_integer("?????????", "number of layers", 1),
         Report::Old},
        {"binary table", files(deck, bytes_0_to_255()), 2,
         "input conversion error: \"?????????\" is not an integer (node count of set 1), line 1" +
             kGauss,
         Report::Old},
        {"NUL inside the layer count", files(std::string("3\0\n", 3) + deck.substr(2)), 2,
         not_an_integer("3?", "number of layers", 1), Report::Old},
        {"1 MB comment after the layer count", files(with_line(deck, 1, "3" + kMegabyte + "x\n")),
         0, "", Report::Example},
        {"1 MB of blanks before the moduli", files(with_line(deck, 2, kMegabyte + "3000 300 50\n")),
         0, "", Report::Example},
        {"1 MB blank line inside the table", files(deck, "\n" + kMegabyte + "\n" + shipped_gauss()),
         0, "", Report::Example},
        {"1 MB number as the layer count", files(with_line(deck, 1, std::string(1 << 20, '1') + "\n")),
         2, not_an_integer(std::string(40, '1') + "...", "number of layers", 1), Report::Old},
        {"1 MB number as a modulus",
         files(with_line(deck, 2, "3000 " + std::string(1 << 20, '9') + " 50\n")), 2,
         not_a_real(std::string(40, '9') + "...", "modulus of layer 2", 2), Report::Old},
    };
    for (const Case& c : cases) check_case(c);
}

// Decks and tables written with DOS line ends, with or without a last line end, read exactly
// like the same files with Unix line ends.
TEST(HostileFiles, CrlfReadsLikeLf) {
    const std::string deck = example_deck();
    std::string unterminated = with_crlf(deck);
    unterminated.resize(unterminated.size() - 2);
    const Case cases[] = {
        {"CRLF deck", files(with_crlf(deck)), 0, "", Report::Example},
        {"CRLF table", files(deck, with_crlf(shipped_gauss())), 0, "", Report::Example},
        {"CRLF deck without last line end", files(unterminated, with_crlf(shipped_gauss())), 0, "",
         Report::Example},
        {"CR alone inside a line reads as a blank", files(with_line(deck, 1, "3\r99 99\n")), 0,
         "warning: the rest of the line after the number of layers (3), \"99 99\", is ignored, "
         "line 1" + kDeck + "; is it a value too many?",
         Report::Example},
    };
    for (const Case& c : cases) check_case(c);
}

// Numbers beyond the single-precision and 32-bit ranges, below the smallest normal value,
// and the words nan and inf, in the items where they matter.
TEST(HostileFiles, ExtremeNumbers) {
    const std::string deck = example_deck();
    const std::string kBothReplaced =
        "warning: the rows of points 1 and 2 show the accurate values, as terlfile --accurate gives them: "
        "their classic values lie more than 0.9 % (on the surface 7.0 %) of the run's largest magnitudes from them";
    const Case cases[] = {
        {"modulus 1e39", files(with_line(deck, 2, "3000 1e39 50\n")), 2, not_a_real("1e39", "modulus of layer 2", 2),
         Report::Old},
        {"modulus -1e39", files(with_line(deck, 2, "3000 -1e39 50\n")), 2,
         not_a_real("-1e39", "modulus of layer 2", 2), Report::Old},
        {"modulus nan", files(with_line(deck, 2, "3000 nan 50\n")), 2, not_a_real("nan", "modulus of layer 2", 2),
         Report::Old},
        {"modulus inf", files(with_line(deck, 2, "3000 inf 50\n")), 2, not_a_real("inf", "modulus of layer 2", 2),
         Report::Old},
        {"modulus -Infinity", files(with_line(deck, 2, "3000 -Infinity 50\n")), 2,
         not_a_real("-Infinity", "modulus of layer 2", 2), Report::Old},
        {"modulus 1e-50 reads as 0", files(with_line(deck, 2, "3000 1e-50 50\n")), 3,
         "modulus of layer 2 = 0 is outside the range E > 0 MPa, line 2" + kDeck, Report::Old},
        {"pressure 1e-50 reads as 0", files(with_line(deck, 5, "40000 1e-50\n")), 3,
         "tyre pressure = 0 is outside the range pressure > 0 MPa, line 5" + kDeck, Report::Old},
        {"pressure 1e-40 leaves no contact radius", files(with_line(deck, 5, "40000 1e-40\n")), 3,
         "contact radius sqrt(load/(pi*pressure)) = inf is outside the range 1.1754944e-38 to "
         "3.4028235e+38 mm, line 5" + kDeck,
         Report::Old},
        {"layer count 99999999999", files(with_line(deck, 1, "99999999999\n")), 2,
         not_an_integer("99999999999", "number of layers", 1), Report::Old},
        {"point count 99999999999", files(with_line(deck, 6, "99999999999\n")), 2,
         not_an_integer("99999999999", "number of points", 6), Report::Echo},
        {"point count 2147483648", files(with_line(deck, 6, "2147483648\n")), 2,
         not_an_integer("2147483648", "number of points", 6), Report::Echo},
        {"point count -2147483649", files(with_line(deck, 6, "-2147483649\n")), 2,
         not_an_integer("-2147483649", "number of points", 6), Report::Echo},
        {"point count -2147483648", files(with_line(deck, 6, "-2147483648\n")), 3,
         "number of points = -2147483648 is outside the range 0 to 50, line 6" + kDeck, Report::Echo},
        {"repeat count 99999999999", files(with_line(deck, 2, "99999999999*3000\n")), 2,
         "input conversion error: \"99999999999*3000\" has no valid repeat count (modulus of "
         "layer 1), line 2" + kDeck,
         Report::Old},
        {"depth 1e39", files(with_line(deck, 7, "1e39 0\n")), 2, not_a_real("1e39", "depth of point 1", 7),
         Report::Echo},
        {"wheel code inf", files(with_line(deck, 9, "inf\n")), 2, not_a_real("inf", "wheel code", 9),
         Report::Echo},
        {"Poisson's ratio 1e-50 reads as 0", files(with_line(deck, 3, "1e-50 0.35 0.40\n")), 0, "",
         Report::SameAs, with_line(deck, 3, "0 0.35 0.40\n")},
        {"depth 1e-50 reads as the surface", files(with_line(deck, 7, "1e-50 0\n")), 0, "",
         Report::SameAs, with_line(deck, 7, "0 0\n")},
        // Far beyond what single precision carries: the rows show the accurate values.
        {"modulus 99999999999", files(with_line(deck, 2, "99999999999 300 50\n")), 0, kBothReplaced,
         Report::Complete},
        {"load 99999999999", files(with_line(deck, 5, "99999999999 0.8\n")), 0,
         "warning: contact radius = 1.99e+05 mm from the wheel load 1e+11 N and the tyre "
         "pressure 0.8 MPa is above 400 mm (is the load in newtons, kN x 1000, and the pressure "
         "in megapascals, kPa / 1000?), line 5" + kDeck + "\nterlfile: " + kBothReplaced,
         Report::Complete},
        {"depth 99999999999", files(with_line(deck, 7, "99999999999 0\n")), 0, "",
         Report::Complete},
        {"distance 99999999999 cannot be integrated", files(with_line(deck, 7, "100 99999999999\n")), 3,
         "point 1 (depth 100 mm, distance 1e+11 mm) cannot be evaluated: it lies too far from the "
         "wheel for the integration at its depth (at most 2.58e+05 mm), line 7, unit 1, file \"TERLOMA.in\"",
         Report::Complete},
        {"thickness 1e-30", files(with_line(deck, 4, "1e-30 250\n")), 0, "", Report::Complete},
        {"modulus 1e-40 below the normal range", files(with_line(deck, 2, "3000 1e-40 50\n")), 3,
         "modulus of layer 2 = 1e-40 is below the smallest normal single-precision number (1.1754944e-38), "
         "line 2" + kDeck,
         Report::Old},
        {"thickness 1e-45 below the normal range", files(with_line(deck, 4, "1e-45 250\n")), 3,
         "thickness of layer 1 = 1e-45 is below the smallest normal single-precision number (1.1754944e-38), "
         "line 4" + kDeck,
         Report::Old},
    };
    for (const Case& c : cases) check_case(c);
}

// A deck cut after each of its lines stops with an end-of-file report on unit 1 that names
// what was being read and the line it looked for; the report keeps the echo once the first
// stage has been read, and is otherwise untouched. The same for the quadrature table on unit 27.
TEST(HostileFiles, TruncatedAtEveryLine) {
    for (const char* name : {"three-layer-dual", "five-layer"}) {
        const std::string deck = file_text(kCases / name / "TERLOMA.in");
        const std::vector<std::string> lines = lines_of(deck);
        const std::string echo = first_lines(file_text(kCases / name / "expected.out"), 6);
        // One read per line in these decks: what each line holds.
        std::vector<std::string> reads = {"the number of layers", "the moduli",
                                          "the Poisson's ratios", "the thicknesses",
                                          "the wheel load and the tyre pressure",
                                          "the number of points"};
        for (std::size_t point = 1; point + 7 <= lines.size(); ++point) {
            reads.push_back("the depth and distance of point " + std::to_string(point));
        }
        reads.push_back("the wheel code");
        ASSERT_EQ(reads.size(), lines.size()) << name;
        for (std::size_t kept = 0; kept < lines.size(); ++kept) {
            const std::string what = std::string(name) + " cut after line " + std::to_string(kept);
            ProgramRun run;
            write_file(run.file("TERLOMA.in"), first_lines(deck, kept));
            write_file(run.file("gauss.qua"), shipped_gauss());
            write_file(run.file("TERLOMA.out"), kOldReport);
            EXPECT_EQ(run.run(), 2) << what;
            EXPECT_EQ(run.errors(),
                      "terlfile: " + deck_eof(reads[kept], static_cast<int>(kept) + 1) +
                          (kept == 0 ? kEmptyDeck : "") + "\n")
                << what;
            EXPECT_EQ(run.report(), kept < 5 ? kOldReport : echo) << what;
        }
    }
    const std::string gauss = shipped_gauss();
    const std::size_t lines = lines_of(gauss).size();
    for (std::size_t kept = 0; kept < lines; ++kept) {
        ProgramRun run;
        write_file(run.file("TERLOMA.in"), example_deck());
        write_file(run.file("gauss.qua"), first_lines(gauss, kept));
        write_file(run.file("TERLOMA.out"), kOldReport);
        EXPECT_EQ(run.run(), 2) << "table cut after line " << kept;
        // Blocks of six lines: the node count, then five pairs.
        const std::string set = " of set " + std::to_string(kept / 6 + 1);
        const std::string what = kept % 6 == 0 ? "the node count" + set
                                               : "the abscissa and weight of node " +
                                                     std::to_string(kept % 6) + set;
        EXPECT_EQ(run.errors(),
                  "terlfile: " + gauss_eof(what, static_cast<int>(kept) + 1) +
                      (kept == 0 ? kEmptyGauss : "") + "\n")
            << "table cut after line " << kept;
        EXPECT_EQ(run.report(), kOldReport) << "table cut after line " << kept;
    }
}

// Cut anywhere, even inside a number: whatever the shortened deck says, the run ends in one
// of the two clean ways.
TEST(HostileFiles, TruncatedAtEveryByte) {
    const std::string deck = example_deck();
    for (std::size_t kept = 0; kept < deck.size(); ++kept) {
        const std::string what = "deck cut after byte " + std::to_string(kept);
        ProgramRun run;
        write_file(run.file("TERLOMA.in"), deck.substr(0, kept));
        write_file(run.file("gauss.qua"), shipped_gauss());
        write_file(run.file("TERLOMA.out"), kOldReport);
        const int status = run.run();
        const std::string report = run.report();
        const std::string errors = run.other_errors();
        if (status == 0) {
            EXPECT_EQ(errors, "") << what;
        } else {
            // An input/output stop names the unit and the file, a refused value the file.
            ASSERT_TRUE(status == 2 || status == 3) << what << ": status " << status;
            const std::string names = status == 2 ? kDeck + (kept == 0 ? kEmptyDeck : "") + "\n"
                                                  : ", file \"TERLOMA.in\"\n";
            EXPECT_NE(errors.find(names), std::string::npos) << what << ": " << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << what;
        }
        EXPECT_TRUE(report == kOldReport || report.find(kOldReport) == std::string::npos) << what;
        EXPECT_TRUE(report.empty() || report.back() == '\n') << what;
        EXPECT_FALSE(holds_not_a_number(report)) << what;
    }
}

// A folder the program may not write to. Root writes anywhere whatever the mode bits say, so
// as root the program runs as the unprivileged user "nobody" (setpriv) in a folder of mode
// 0555; otherwise the mode alone does it. The program runs from a copy beside the folder, so
// that the build tree need not be open to "nobody".
TEST(HostileFiles, ReadOnlyFolder) {
    std::string prefix;
    if (geteuid() == 0) {
        if (std::system("command -v setpriv > /dev/null") != 0) {
            GTEST_SKIP() << "running as root without setpriv: cannot drop privileges";
        }
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
    const std::string deck = example_deck();
    const struct {
        std::string what;
        bool deck, report;   // files present before the run
        bool report_writable;
        int status;
        std::string message;
    } cases[] = {
        {"no report yet", true, false, false, 2,
         "cannot open or create the file, unit 47, file \"TERLOMA.out\""},
        {"a read-only report", true, true, false, 2,
         "cannot open or create the file, unit 47, file \"TERLOMA.out\""},
        {"a writable report", true, true, true, 0, ""},
        {"no deck", false, true, true, 2,
         "cannot open or create the file, unit 1, file \"TERLOMA.in\""},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        if (c.deck) write_file(run.file("TERLOMA.in"), deck);
        write_file(run.file("gauss.qua"), shipped_gauss());
        if (c.report) {
            write_file(run.file("TERLOMA.out"), kOldReport);
            fs::permissions(run.file("TERLOMA.out"),
                            c.report_writable ? fs::perms::all : fs::perms::owner_read |
                                                                     fs::perms::group_read |
                                                                     fs::perms::others_read);
        }
        fs::permissions(run.root(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        fs::permissions(run.run_dir(), fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
        const fs::path program = run.root() / "terlfile";
        fs::copy_file(TERLFILE_PROGRAM, program);
        // The console and error files beside the folder are opened by the shell before the
        // privileges drop; the run itself only reads and writes in its folder.
        EXPECT_EQ(run.run(prefix, program.string()), c.status) << c.what;
        EXPECT_EQ(run.other_errors(), c.message.empty() ? "" : "terlfile: " + c.message + "\n") << c.what;
        if (c.status == 0) {
            EXPECT_EQ(run.report(), example_report()) << c.what;
        } else if (c.report) {
            EXPECT_EQ(run.report(), kOldReport) << c.what;
        }
    }
}

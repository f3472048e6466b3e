// The input screen's deck without a terminal: its checks are the analysis program's, a saved
// deck reads back in the analysis program's readers to the values typed, and opening and
// saving keep what they must.

#include "screen_deck.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "deck_file.hpp"
#include "deck_reader.hpp"
#include "program_run.hpp"
#include "stop_of.hpp"
#include "support/test_files.hpp"

using namespace terl::classic;

namespace fs = std::filesystem;

namespace {

using terl_test::file_text;
using terl_test::temporary_file;
using terl_test::write_file;

const fs::path kSource = TERL_SOURCE_DIR;

// The deck text read back with the analysis program's own readers.
DeckValues read_back(const std::string& text, std::vector<std::string>& warnings) {
    DeckValues n;
    DeckPlaces places;
    InputUnit unit;
    unit.file = temporary_file(text);
    unit.unit = 1;
    unit.name = "TERLOMA.in";
    const WarningSink warn = [&](const std::string& w) { warnings.push_back(w); };
    const ErrorStopped stop = terl_test::stop_of([&] {
        read_layers_and_load(unit, n.NL, n.E, n.PR, n.H, n.LOAD, n.Q, places, warn);
        read_points_and_wheels(unit, n.NP, n.ZLIST, n.RLIST, n.WHEELS, places, warn);
    });
    std::fclose(unit.file);
    EXPECT_EQ(stop.message, "") << text;
    return n;
}

std::string first_problem(const ScreenDeck& deck) {
    const ScreenCheck check = check_screen_deck(deck);
    return check.problems.empty() ? "" : check.problems.front().text;
}

}  // namespace

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Awkward values typed in each kind of field come back from the saved deck, through the
// analysis program's readers, as the same single-precision value that the C library's strtof
// makes of the typed text.
TEST(ScreenDeck, SavedDeckReadsBackToTheValuesTyped) {
    const std::vector<std::string> awkward = {
        "0.35", "1e-3", "40000", "2.5E4", "0.1", "1.17549435e-38", "3.4028235e38",
        "7e-45", "123456789", ".5", "1D2", "+4.", "0.333333343", "16777217", "1e-30",
    };
    for (const std::string& text : awkward) {
        // strtof knows no D exponent.
        const float typed = std::strtof(text == "1D2" ? "1E2" : text.c_str(), nullptr);
        ScreenDeck deck = starting_deck();
        deck.layer[1].modulus = text;
        deck.load = text;
        deck.points[0].distance = text;
        deck.points.push_back({text, text});
        const bool ratio = typed <= 0.5f;  // a Poisson's ratio goes up to 0.5
        if (ratio) deck.layer[0].poisson_ratio = text;
        ScreenCheck check = check_screen_deck(deck);
        ASSERT_TRUE(check.problems.empty()) << text << ": " << check.problems.front().text;
        std::vector<std::string> warnings;
        DeckValues back = read_back(deck_text(check.numbers), warnings);
        EXPECT_EQ(bits(back.E(2)), bits(typed)) << text << ": modulus read back as " << back.E(2);
        EXPECT_EQ(bits(back.LOAD), bits(typed)) << text << ": load";
        EXPECT_EQ(bits(back.RLIST(1)), bits(typed)) << text << ": distance";
        EXPECT_EQ(bits(back.ZLIST(3)), bits(typed)) << text << ": depth";
        EXPECT_EQ(bits(back.RLIST(3)), bits(typed)) << text << ": distance";
        if (ratio) {
            EXPECT_EQ(bits(back.PR(1)), bits(typed)) << text << ": Poisson's ratio";
        }
        EXPECT_EQ(back.E(1), 3000.0f);
        EXPECT_EQ(back.H(2), 250.0f);
        EXPECT_EQ(back.Q, 0.8f);
        EXPECT_EQ(back.NL, 3);
        EXPECT_EQ(back.NP, 3);
        EXPECT_EQ(back.WHEELS, 2.0f);
        EXPECT_EQ(warnings, std::vector<std::string>{}) << text;

        // As the pressure under 40000 N; the extremes leave no contact radius (40000/(pi p)
        // overflows, or pi p does).
        deck = starting_deck();
        deck.pressure = text;
        check = check_screen_deck(deck);
        if (text == "7e-45" || text == "1.17549435e-38" || text == "3.4028235e38") {
            ASSERT_EQ(check.problems.size(), 1u) << text;
            EXPECT_EQ(check.problems[0].text.rfind("contact radius sqrt(load/(pi*pressure)) = ", 0), 0u)
                << check.problems[0].text;
            continue;
        }
        ASSERT_TRUE(check.problems.empty()) << text << ": " << check.problems.front().text;
        back = read_back(deck_text(check.numbers), warnings);
        EXPECT_EQ(bits(back.Q), bits(typed)) << text << ": pressure";
    }
}

// The deck file is laid out as the README shows, comments beginning with a word.
TEST(ScreenDeck, DeckTextLayout) {
    const ScreenCheck check = check_screen_deck(starting_deck());
    ASSERT_TRUE(check.problems.empty());
    EXPECT_EQ(deck_text(check.numbers),
              "3                     number of layers\n"
              "3000 300 50           moduli E, MPa, top layer first\n"
              "0.35 0.35 0.4         Poisson's ratios\n"
              "100 250               thicknesses, mm (not the bottom layer)\n"
              "40000 0.8             wheel load N, tyre pressure MPa\n"
              "2                     number of points\n"
              "100 0                 depth mm, distance from the wheel centre mm\n"
              "350 155\n"
              "2                     dual wheel\n");
}

// The screen's problems are the analysis program's texts (without the place, which a field
// does not have), in the order the program checks the deck.
TEST(ScreenDeck, ProblemsInTheProgramsWords) {
    const struct {
        const char* what;
        std::function<void(ScreenDeck&)> change;
        std::string problem;
    } cases[] = {
        {"example", [](ScreenDeck&) {}, ""},
        {"Poisson's ratio", [](ScreenDeck& d) { d.layer[1].poisson_ratio = "0.6"; },
         "Poisson's ratio of layer 2 = 0.6 is outside the range -1 < PR <= 0.5"},
        {"decimal comma", [](ScreenDeck& d) { d.layer[0].poisson_ratio = "0,35"; },
         "\"0,35\" is not a finite real number (Poisson's ratio of layer 1); a comma between two "
         "digits separates two values (\"0,35\" is 0 and 35): for one number write a decimal "
         "point (0.35)"},
        {"empty modulus", [](ScreenDeck& d) { d.layer[2].modulus = ""; },
         "modulus of layer 3 has no value"},
        {"layer count", [](ScreenDeck& d) { d.layer_count = "6"; },
         "number of layers = 6 is outside the range 2 to 5"},
        {"layer count not a number", [](ScreenDeck& d) { d.layer_count = "3.0"; },
         "\"3.0\" is not an integer (number of layers)"},
        {"thickness", [](ScreenDeck& d) { d.layer[0].thickness = "-100"; },
         "thickness of layer 1 = -100 is outside the range H > 0 mm"},
        {"pressure", [](ScreenDeck& d) { d.pressure = "0"; },
         "tyre pressure = 0 is outside the range pressure > 0 MPa"},
        {"depth", [](ScreenDeck& d) { d.points[1].depth = "-5"; },
         "depth of point 2 = -5 is outside the range depth >= 0 mm"},
        // 40 characters are taken (1E+02 = 100), one more is refused: never cut to fit.
        {"40 characters", [](ScreenDeck& d) { d.layer[0].thickness = "1." + std::string(34, '0') + "E+02"; },
         ""},
        {"41 characters", [](ScreenDeck& d) { d.layer[0].thickness = "1." + std::string(35, '0') + "E+02"; },
         "thickness of layer 1 is longer than 40 characters"},
        {"distance", [](ScreenDeck& d) { d.points[0].distance = "x"; },
         "\"x\" is not a finite real number (distance of point 1)"},
        {"first in deck order", [](ScreenDeck& d) { d.points[0].depth = "-1"; d.layer[2].modulus = "0"; },
         "modulus of layer 3 = 0 is outside the range E > 0 MPa"},
        {"rows", [](ScreenDeck& d) { d.points.assign(16, PointTexts{"50", "10"}); },
         "number of result rows = 32 is outside the range 0 to 30 (a row per point and wheel, two "
         "for a point on an interface: at most 30 points under a single wheel, 15 under a dual "
         "wheel)"},
    };
    for (const auto& c : cases) {
        ScreenDeck deck = starting_deck();
        c.change(deck);
        EXPECT_EQ(first_problem(deck), c.problem) << c.what;
    }
}

// Live figures and warnings: the contact radius (sqrt(40000/(pi 0.8)) = 126.16 mm by hand)
// and the result rows (two interface points under a dual wheel: 8).
TEST(ScreenDeck, RadiusRowsAndWarnings) {
    ScreenDeck deck = starting_deck();
    ScreenCheck check = check_screen_deck(deck);
    ASSERT_TRUE(check.contact_radius.has_value());
    EXPECT_NEAR(*check.contact_radius, 126.157, 0.01);
    EXPECT_EQ(check.result_rows.value_or(-1), 8);
    EXPECT_TRUE(check.warnings.empty());
    deck.wheels = 1.0f;
    deck.load = "40";
    check = check_screen_deck(deck);
    EXPECT_EQ(check.result_rows.value_or(-1), 4);
    ASSERT_EQ(check.warnings.size(), 1u);
    EXPECT_EQ(check.warnings[0].text,
              "contact radius = 3.99 mm from the wheel load 40 N and the tyre pressure 0.8 MPa is "
              "below 25 mm (is the load in newtons, kN x 1000, and the pressure in megapascals, "
              "kPa / 1000?)");
    EXPECT_TRUE(check.problems.empty());
}

// Opening: a missing deck gives the example and creates nothing; a bad deck opens with the
// analysis program's first problem and the values it could read; the example reads as it is.
TEST(DeckFile, Opening) {
    terl_test::ProgramRun folder;
    const fs::path deck = folder.file("TERLOMA.in");
    OpenedDeck opened = open_deck(deck);
    EXPECT_FALSE(opened.existed);
    EXPECT_FALSE(fs::exists(deck));
    EXPECT_TRUE(opened.deck == starting_deck());

    write_file(deck, file_text(kSource / "examples/single-wheel/TERLOMA.in"));
    opened = open_deck(deck);
    EXPECT_TRUE(opened.existed);
    EXPECT_FALSE(opened.problem.has_value());
    EXPECT_EQ(opened.deck.layer[0].modulus, "4000");
    EXPECT_EQ(opened.deck.layer[2].poisson_ratio, "0.45");
    EXPECT_EQ(opened.deck.points.size(), 6u);
    EXPECT_EQ(opened.deck.wheels, 1.0f);

    write_file(deck, "3\n3000 300 50\n0,35 0,35 0,40\n100 250\n40000 0.8\n1\n100 0\n2\n");
    opened = open_deck(deck);
    EXPECT_EQ(opened.problem.value_or(""),
              "Poisson's ratio of layer 2 = 35 is outside the range -1 < PR <= 0.5, line 3, unit "
              "1, file \"TERLOMA.in\"; a comma between two digits separates two values (\"0,35\" "
              "is 0 and 35): for one number write a decimal point (0.35)");
    EXPECT_EQ(opened.warnings.size(), 1u);
    EXPECT_EQ(opened.deck.layer[1].poisson_ratio, "35");
    EXPECT_EQ(opened.deck.points.size(), 1u);  // read past the refused value
    EXPECT_EQ(opened.deck.wheels, 2.0f);

    write_file(deck, "3\n3000 300 50\n");
    opened = open_deck(deck);
    EXPECT_EQ(opened.problem.value_or(""),
              "end of file while reading the Poisson's ratios, line 3, unit 1, file \"TERLOMA.in\"");
    EXPECT_EQ(opened.deck.layer[1].modulus, "300");
    EXPECT_EQ(opened.deck.layer[1].poisson_ratio, "");  // never reached
    EXPECT_EQ(file_text(deck), "3\n3000 300 50\n");
}

// Saving: the previous deck is kept as .bak, the new one replaces it whole, a missing
// or empty quadrature table is copied from the installed one, and nothing else is left behind.
TEST(DeckFile, Saving) {
    terl_test::ProgramRun folder;
    const fs::path deck = folder.file("TERLOMA.in");
    const fs::path installed = kSource / "examples/gauss.qua";
    write_file(deck, "the old deck\n");
    SaveOutcome outcome = save_deck("the new deck\n", deck, installed);
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_EQ(file_text(deck), "the new deck\n");
    EXPECT_EQ(file_text(folder.file("TERLOMA.in.bak")), "the old deck\n");
    EXPECT_EQ(file_text(folder.file("gauss.qua")), file_text(installed));
    EXPECT_EQ(outcome.notes, std::vector<std::string>{"gauss.qua copied from " + installed.string()});
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.run_dir())) ++entries;
    EXPECT_EQ(entries, 3);  // deck, .bak, gauss.qua: no temporary file left

    // An empty table, as a run in an empty folder leaves it, is replaced like a missing one.
    write_file(folder.file("gauss.qua"), "");
    outcome = save_deck("the new deck\n", deck, installed);
    EXPECT_EQ(file_text(folder.file("gauss.qua")), file_text(installed));
    EXPECT_EQ(outcome.notes, std::vector<std::string>{"gauss.qua copied from " + installed.string()});

    write_file(folder.file("gauss.qua"), "a table of our own\n");
    outcome = save_deck("the third deck\n", deck, installed);
    EXPECT_TRUE(outcome.notes.empty());
    EXPECT_EQ(file_text(folder.file("gauss.qua")), "a table of our own\n");
    EXPECT_EQ(file_text(folder.file("TERLOMA.in.bak")), "the new deck\n");

    fs::remove(folder.file("gauss.qua"));
    outcome = save_deck("the fourth deck\n", deck, folder.root() / "nowhere/gauss.qua");
    EXPECT_EQ(outcome.notes, std::vector<std::string>{
                                 "no gauss.qua here and none installed at " +
                                 (folder.root() / "nowhere/gauss.qua").string() +
                                 ": copy examples/gauss.qua here"});
}

// A folder that cannot be written: nothing saved, the old deck untouched. A folder that is
// not there fails for everyone; a read-only one only for users other than root, who writes
// anywhere (the screen session tests cover it as another user).
TEST(DeckFile, UnwritableFolder) {
    terl_test::ProgramRun folder;
    const fs::path gone = folder.root() / "gone/TERLOMA.in";
    SaveOutcome outcome = save_deck("the new deck\n", gone, kSource / "examples/gauss.qua");
    EXPECT_EQ(outcome.error.value_or(""),
              "cannot write in this folder (No such file or directory): nothing saved");
    if (geteuid() == 0) return;
    const fs::path deck = folder.file("TERLOMA.in");
    write_file(deck, "the old deck\n");
    fs::permissions(folder.run_dir(), fs::perms::owner_read | fs::perms::owner_exec);
    outcome = save_deck("the new deck\n", deck, kSource / "examples/gauss.qua");
    EXPECT_EQ(outcome.error.value_or(""), "cannot write in this folder (Permission denied): nothing saved");
    EXPECT_EQ(file_text(deck), "the old deck\n");
}

// A full disk: a small tmpfs of this test's own (in a mount namespace of its process, which
// needs root). No room for the new deck, then room for it but not for the .bak: each time
// nothing is saved, the deck and its .bak stay exactly as they were, no temporary file is
// left and the error says why. With room for both, the deck saves.
TEST(DeckFile, FullDisk) {
    terl_test::ProgramRun folder;
    if (unshare(CLONE_NEWNS) != 0) {
        GTEST_SKIP() << "no mount namespace of our own (" << std::strerror(errno)
                     << "): a full disk is made as root";
    }
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    const fs::path disk = folder.run_dir();
    ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};

    const fs::path deck = folder.file("TERLOMA.in");
    const fs::path backup = folder.file("TERLOMA.in.bak");
    const fs::path installed = kSource / "examples/gauss.qua";
    write_file(deck, "the old deck\n");
    write_file(backup, "the old backup\n");
    // Filled a page at a time, to the last one.
    std::vector<fs::path> pages;
    for (int i = 0;; ++i) {
        const fs::path page = disk / ("page" + std::to_string(i));
        const int fd = open(page.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::string bytes(4096, 'x');
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        close(fd);
        if (n != static_cast<ssize_t>(bytes.size())) {
            fs::remove(page);
            break;
        }
        pages.push_back(page);
    }
    ASSERT_GE(pages.size(), 2u);
    auto entries = [&] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(disk)) ++count;
        return count;
    };
    const struct {
        std::size_t pages_freed;
        std::string error;
    } cases[] = {
        {0, "cannot write the deck (No space left on device): nothing saved"},
        {1, "cannot keep the previous deck as TERLOMA.in.bak (No space left on device): nothing saved"},
    };
    for (const auto& c : cases) {
        for (std::size_t k = 0; k < c.pages_freed; ++k) {
            fs::remove(pages.back());
            pages.pop_back();
        }
        const SaveOutcome outcome = save_deck("the new deck\n", deck, installed);
        EXPECT_EQ(outcome.error.value_or(""), c.error);
        EXPECT_EQ(file_text(deck), "the old deck\n");
        EXPECT_EQ(file_text(backup), "the old backup\n");
        EXPECT_EQ(entries(), 2 + pages.size());
    }
    fs::remove(pages.back());  // a page for the deck and one for the .bak
    pages.pop_back();
    const SaveOutcome outcome = save_deck("the new deck\n", deck, installed);
    EXPECT_EQ(outcome.error.value_or(""), "");
    EXPECT_EQ(file_text(deck), "the new deck\n");
    EXPECT_EQ(file_text(backup), "the old deck\n");
}

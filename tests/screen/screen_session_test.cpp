// The input screen as a person uses it: the real program in a tmux terminal, keys typed with
// send-keys, the screen read with capture-pane. Then the whole job: start, with the installed
// programs on the search path, runs the screen and the analysis in a scratch folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <memory>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "support/test_files.hpp"
#include "tmux_terminal.hpp"

namespace fs = std::filesystem;
using terl_test::quoted_for_shell;

namespace {

using terl_test::file_text;
using terl_test::write_file;

const fs::path kSource = TERL_SOURCE_DIR;

std::string example(const char* name) {
    return file_text(kSource / "examples" / name / "TERLOMA.in");
}
std::string shipped_gauss() { return file_text(kSource / "examples/gauss.qua"); }

// The screen with its lines joined by blanks, so that a message wrapped over the status
// lines reads as one.
std::string joined(const std::string& screen) {
    std::string text;
    for (const std::string& line : terl_test::lines_of(screen)) {
        const std::size_t end = line.find_last_not_of(' ');
        if (end != std::string::npos) text += line.substr(0, end + 1);
        text += ' ';
    }
    return text;
}

// One program in a terminal of its own, in a fresh folder (folder.run_dir()).
class ScreenRun {
public:
    // Runs the shell command line `program` in the folder; its exit status goes to the file
    // "status" beside the folder, the terminal's modes before and after it to "stty-before"
    // and "stty-after".
    void start(const std::string& program = quoted_for_shell(DAZUVAV_PROGRAM), int width = 100,
               int height = 30) {
        auto beside = [&](const char* name) { return quoted_for_shell((folder.root() / name).string()); };
        const std::string command = "cd " + quoted_for_shell(folder.run_dir().string()) +
                                    " && stty -g > " + beside("stty-before") + "; " + program +
                                    "; echo $? > " + beside("status.new") +
                                    "; stty -g > " + beside("stty-after") + "; mv " +
                                    beside("status.new") + " " + beside("status");
        terminal = std::make_unique<terl_test::TmuxTerminal>(folder.root() / "tmux.socket",
                                                             command, width, height);
    }

    std::string screen() const { return terminal->screen(); }

    bool shows(const std::string& text) const {
        return terl_test::eventually(
            [&] { return joined(screen()).find(text) != std::string::npos; });
    }

    bool no_longer_shows(const std::string& text) const {
        return terl_test::eventually(
            [&] { return joined(screen()).find(text) == std::string::npos; });
    }

    // The program's exit status once it has ended (-1 if it does not end in time).
    int exit_status() const {
        const fs::path status = folder.root() / "status";
        if (!terl_test::eventually([&] { return fs::exists(status); })) return -1;
        return std::stoi(file_text(status));
    }

    void press(const std::vector<std::string>& keys) const { terminal->press(keys); }
    void type(const std::string& text) const { terminal->type(text); }
    void tabs(int count) const {
        if (count > 0) press(std::vector<std::string>(static_cast<std::size_t>(count), "Tab"));
    }
    void clear_and_type(const std::string& text) const {
        press({"C-u"});
        type(text);
    }

    std::string deck() const { return file_text(folder.file("TERLOMA.in")); }

    terl_test::ProgramRun folder;
    std::unique_ptr<terl_test::TmuxTerminal> terminal;  // ends before the folder goes
};

class ScreenSession : public testing::Test {
protected:
    void SetUp() override {
        if (!terl_test::tmux_available()) {
            GTEST_SKIP() << "tmux is not installed (scripts/install_deps.sh installs it)";
        }
    }
};

// Tab counts from the layer count to fields of the three-layer example.
constexpr int kModulus1 = 1;
constexpr int kRatio1 = 2;
constexpr int kThickness1 = 3;
constexpr int kRatio2 = 5;
constexpr int kLoad = 9;
constexpr int kDepth1 = 12;

}  // namespace

// No deck: the screen opens on the example; a two-layer deck typed over it is saved in the
// README's layout, the quadrature table comes along, and the analysis program runs on it.
TEST_F(ScreenSession, CreatingADeckFromNothing) {
    ScreenRun run;
    run.start();
    ASSERT_TRUE(run.shows("no TERLOMA.in here: starting from the three-layer example; F2 saves it"))
        << run.screen();
    EXPECT_TRUE(run.shows("result rows 8 of 30"));
    run.clear_and_type("2");
    for (const char* value : {"5000", "0.3", "200", "80", "0.45", "50000", "0.7"}) {
        run.tabs(1);
        run.clear_and_type(value);
    }
    run.tabs(1);
    run.press({"Space", "Tab", "F4", "F4", "F3"});  // single wheel; two points out, one in
    run.type("200");
    run.tabs(1);
    run.type("30");
    run.tabs(1);
    // sqrt(50000 / (pi 0.7)) = 150.8 mm by hand; the point is on the interface at 200 mm, so
    // it gives two rows under the one wheel.
    ASSERT_TRUE(run.shows("Contact radius      150.8 mm")) << run.screen();
    EXPECT_TRUE(run.shows("result rows 2 of 30")) << run.screen();
    EXPECT_TRUE(run.shows("unsaved changes"));
    run.press({"F2"});
    ASSERT_TRUE(run.shows("saved TERLOMA.in; gauss.qua copied from ")) << run.screen();
    run.press({"Escape"});
    EXPECT_EQ(run.exit_status(), 0) << run.screen();
    EXPECT_EQ(run.deck(),
              "2                     number of layers\n"
              "5000 80               moduli E, MPa, top layer first\n"
              "0.3 0.45              Poisson's ratios\n"
              "200                   thicknesses, mm (not the bottom layer)\n"
              "50000 0.7             wheel load N, tyre pressure MPa\n"
              "1                     number of points\n"
              "200 30                depth mm, distance from the wheel centre mm\n"
              "1                     single wheel\n");
    EXPECT_EQ(file_text(run.folder.file("gauss.qua")), shipped_gauss());
    EXPECT_FALSE(fs::exists(run.folder.file("TERLOMA.in.bak")));
    EXPECT_EQ(run.folder.run(), 0);
    EXPECT_EQ(run.folder.errors(), "");
}

// An example opens with its values; one modulus changed and saved (Ctrl-S) replaces the deck,
// and the example is kept as TERLOMA.in.bak.
TEST_F(ScreenSession, EditingAnExample) {
    ScreenRun run;
    write_file(run.folder.file("TERLOMA.in"), example("single-wheel"));
    write_file(run.folder.file("gauss.qua"), shipped_gauss());
    run.start();
    ASSERT_TRUE(run.shows("TERLOMA.in opened")) << run.screen();
    const std::string screen = run.screen();
    for (const char* row : {"   1    4000              0.35            150",
                            "   2    250               0.35            300",
                            "   3    60                0.45            (bottom: no thickness)",
                            " Wheel load (N)       50000        Tyre pressure (MPa)  0.7",
                            " Wheels               single", "  4     150         300"}) {
        EXPECT_NE(screen.find(row), std::string::npos) << row << "\n" << screen;
    }
    run.tabs(4);  // the modulus of layer 2
    run.clear_and_type("320");
    run.press({"Tab", "C-s"});
    ASSERT_TRUE(run.shows("saved TERLOMA.in (the previous deck is kept as TERLOMA.in.bak)"))
        << run.screen();
    run.press({"Escape"});
    EXPECT_EQ(run.exit_status(), 0);
    EXPECT_EQ(file_text(run.folder.file("TERLOMA.in.bak")), example("single-wheel"));
    EXPECT_EQ(run.deck(),
              "3                     number of layers\n"
              "4000 320 60           moduli E, MPa, top layer first\n"
              "0.35 0.35 0.45        Poisson's ratios\n"
              "150 300               thicknesses, mm (not the bottom layer)\n"
              "50000 0.7             wheel load N, tyre pressure MPa\n"
              "6                     number of points\n"
              "0 0                   depth mm, distance from the wheel centre mm\n"
              "75 0\n150 0\n150 300\n450 0\n600 0\n"
              "1                     single wheel\n");
}

// A deck that does not read cleanly opens with terlfile's first problem on the status line
// and the values it could read; it is replaced only after a question, and kept as .bak.
TEST_F(ScreenSession, BadDeckOpensAndIsNeverOverwrittenSilently) {
    const std::string bad = "3\n3000 300 50\n0,35 0,35 0,40\n100 250\n40000 0.8\n2\n100 0\n350 155\n2\n";
    ScreenRun run;
    write_file(run.folder.file("TERLOMA.in"), bad);
    write_file(run.folder.file("gauss.qua"), shipped_gauss());
    run.start();
    ASSERT_TRUE(run.shows("error: Poisson's ratio of layer 2 = 35 is outside the range -1 < PR <= "
                          "0.5, line 3, unit 1, file \"TERLOMA.in\"; a comma between two digits "
                          "separates two values (\"0,35\" is 0 and 35): for one number write a "
                          "decimal point (0.35)"))
        << run.screen();
    EXPECT_NE(run.screen().find("   2    300               35              250"), std::string::npos)
        << run.screen();
    EXPECT_NE(run.screen().find("  2     350         155"), std::string::npos) << run.screen();
    run.tabs(kRatio1);
    for (const char* ratio : {"0.35", "0.35", "0.40"}) {
        run.clear_and_type(ratio);
        run.tabs(3);  // the next layer's Poisson's ratio
    }
    run.press({"F2"});
    const std::string question = "TERLOMA.in did not read cleanly. Replace it? The old one is kept "
                                 "as TERLOMA.in.bak. y: yes  n: no";
    ASSERT_TRUE(run.shows(question)) << run.screen();
    run.press({"n"});
    EXPECT_TRUE(run.shows("not saved")) << run.screen();
    EXPECT_EQ(run.deck(), bad);
    run.press({"F2"});
    ASSERT_TRUE(run.shows(question)) << run.screen();
    run.press({"y"});
    EXPECT_TRUE(run.shows("saved TERLOMA.in (the previous deck is kept as TERLOMA.in.bak)"))
        << run.screen();
    EXPECT_EQ(file_text(run.folder.file("TERLOMA.in.bak")), bad);
    EXPECT_NE(run.deck().find("\n0.35 0.35 0.4         Poisson's ratios\n"), std::string::npos)
        << run.deck();
    run.press({"Escape"});
    EXPECT_EQ(run.exit_status(), 0);
    EXPECT_EQ(run.folder.run(), 0);
    EXPECT_EQ(run.folder.other_errors(), "");
}

// A bad value's message shows on the status line as soon as the cursor leaves the field, the
// field turns to reverse video, and the deck cannot be saved; a likely mistake only warns,
// and the deck saves.
TEST_F(ScreenSession, BadValuesRefusedWarningsShown) {
    const struct {
        int tabs;
        const char* typed;
        std::string message;
        bool refused;
    } cases[] = {
        {kRatio2, "0.6", "Poisson's ratio of layer 2 = 0.6 is outside the range -1 < PR <= 0.5", true},
        {kModulus1, "abc", "\"abc\" is not a finite real number (modulus of layer 1)", true},
        {kRatio1, "0,35",
         "\"0,35\" is not a finite real number (Poisson's ratio of layer 1); a comma between two "
         "digits separates two values (\"0,35\" is 0 and 35): for one number write a decimal "
         "point (0.35)",
         true},
        {0, "7", "number of layers = 7 is outside the range 2 to 5", true},
        {kDepth1, "-5", "depth of point 1 = -5 is outside the range depth >= 0 mm", true},
        {kLoad, "40",
         "contact radius = 3.99 mm from the wheel load 40 N and the tyre pressure 0.8 MPa is "
         "below 25 mm (is the load in newtons, kN x 1000, and the pressure in megapascals, "
         "kPa / 1000?)",
         false},
    };
    for (const auto& c : cases) {
        ScreenRun run;
        run.start();
        ASSERT_TRUE(run.shows("F2 saves it")) << run.screen();
        run.tabs(c.tabs);
        run.clear_and_type(c.typed);
        run.tabs(1);
        EXPECT_TRUE(run.shows((c.refused ? "error: " : "warning: ") + c.message))
            << c.typed << "\n" << run.screen();
        // A refused value stands in reverse video; nothing does after a warning.
        const std::string reverse = "\x1b[7m";
        const std::string looks = run.terminal->screen_with_attributes();
        if (c.refused) {
            EXPECT_NE(looks.find(reverse + c.typed), std::string::npos) << c.typed << "\n" << looks;
        } else {
            EXPECT_EQ(looks.find(reverse), std::string::npos) << c.typed << "\n" << looks;
        }
        run.press({"F2"});
        if (c.refused) {
            EXPECT_TRUE(run.shows("error: cannot save: " + c.message)) << c.typed << "\n" << run.screen();
            EXPECT_TRUE(run.shows("unsaved changes")) << c.typed;
            EXPECT_FALSE(fs::exists(run.folder.file("TERLOMA.in"))) << c.typed;
        } else {
            EXPECT_TRUE(run.shows("saved TERLOMA.in")) << c.typed << "\n" << run.screen();
            EXPECT_TRUE(fs::exists(run.folder.file("TERLOMA.in"))) << c.typed;
        }
        run.press({"C-c"});
        EXPECT_EQ(run.exit_status(), 130) << c.typed;
    }
}

// A value longer than its field scrolls and is kept whole: the deck gets the value typed and
// the report shows it, and the field, once left, shows the value's start and a '>'. Past 40
// characters a value is refused by name and cannot be saved, never cut to what fits.
TEST_F(ScreenSession, LongValuesKeptWholeOrRefused) {
    const std::string zeros(33, '0');
    const std::string digits = [] {
        std::string text;
        for (int i = 0; i < 20; ++i) text += "1234567890";
        return text;
    }();
    const struct {
        int tabs;
        std::string typed;
        std::string shown;    // the field's row once left
        std::string in_deck;  // a line of the saved deck ("": refused)
        std::string in_report;
        std::string refusal;  // the status line after the field is left
    } cases[] = {
        // 1.25E+02 = 125 and 1.5E+02 = 150 (40 characters): kept.
        {kThickness1, "1.25000000000E+02", "   1    3000              0.35            1.2500000000>",
         "\n125 250               thicknesses", "\n  thicknesses (mm)        125.00  250.00\n", ""},
        {kDepth1, "1.5" + zeros + "E+02", "  1     1.50000000> 0",
         "\n150 0                 depth mm", "\n  150.00    0.00-", ""},
        // 41 characters, and 200 typed (the field takes one past the limit, then refuses).
        {kDepth1, "1.5" + zeros + "0E+02", "  1     1.50000000> 0", "", "",
         "error: depth of point 1 is longer than 40 characters"},
        {kDepth1, digits, "  1     1234567890> 0", "", "",
         "error: depth of point 1 is longer than 40 characters"},
    };
    for (const auto& c : cases) {
        ScreenRun run;
        write_file(run.folder.file("gauss.qua"), shipped_gauss());
        run.start();
        ASSERT_TRUE(run.shows("F2 saves it")) << run.screen();
        run.tabs(c.tabs);
        run.clear_and_type(c.typed);
        if (c.typed.size() > 41) {
            EXPECT_TRUE(run.shows("error: depth of point 1 is longer than 40 characters: what came "
                                  "after them was not taken"))
                << run.screen();
        }
        run.tabs(1);
        EXPECT_TRUE(run.shows(c.shown)) << c.typed << "\n" << run.screen();
        run.press({"F2"});
        if (!c.refusal.empty()) {
            EXPECT_TRUE(run.shows("error: cannot save: depth of point 1 is longer than 40 characters"))
                << c.typed << "\n" << run.screen();
            run.press({"BTab"});
            EXPECT_TRUE(run.shows(c.refusal)) << c.typed << "\n" << run.screen();
            run.press({"C-c"});
            EXPECT_EQ(run.exit_status(), 130);
            EXPECT_FALSE(fs::exists(run.folder.file("TERLOMA.in"))) << c.typed;
            continue;
        }
        ASSERT_TRUE(run.shows("saved TERLOMA.in")) << c.typed << "\n" << run.screen();
        run.press({"Escape"});
        EXPECT_EQ(run.exit_status(), 0);
        EXPECT_NE(run.deck().find(c.in_deck), std::string::npos) << c.typed << "\n" << run.deck();
        EXPECT_EQ(run.folder.run(), 0) << run.folder.errors();
        EXPECT_NE(run.folder.report().find(c.in_report), std::string::npos)
            << c.typed << "\n" << run.folder.report();
    }
}

// Two lines pasted into the top layer's thickness, typed by a terminal without paste marks or
// pasted between them: the thickness takes the first line, the status line says the rest was
// not taken, and no other field gets any of it. Enter alone still moves on.
TEST_F(ScreenSession, SeveralLinesPastedStayInTheirField) {
    const std::string message =
        "error: several lines pasted: thickness of layer 1 took only the first; the rest was not taken";
    for (const bool marked : {false, true}) {
        ScreenRun run;
        run.start();
        ASSERT_TRUE(run.shows("F2 saves it")) << run.screen();
        run.tabs(kThickness1);
        run.press({"C-u"});
        if (marked) {
            run.terminal->paste("150\n999\n");
        } else {
            run.type("150\n999");
        }
        EXPECT_TRUE(run.shows(message)) << marked << "\n" << run.screen();
        EXPECT_EQ(run.screen().find("999"), std::string::npos) << marked << "\n" << run.screen();
        run.press({"Enter"});  // on to the modulus of layer 2
        ASSERT_TRUE(run.no_longer_shows(message)) << marked << "\n" << run.screen();
        run.clear_and_type("320");
        run.press({"Tab", "F2"});
        ASSERT_TRUE(run.shows("saved TERLOMA.in")) << marked << "\n" << run.screen();
        run.press({"Escape"});
        EXPECT_EQ(run.exit_status(), 0);
        EXPECT_NE(run.deck().find("\n3000 320 50           moduli"), std::string::npos)
            << marked << "\n" << run.deck();
        EXPECT_NE(run.deck().find("\n150 250               thicknesses"), std::string::npos)
            << marked << "\n" << run.deck();
        EXPECT_EQ(run.deck().find("999"), std::string::npos) << marked << "\n" << run.deck();
    }
}

// The previous deck cannot be kept (a folder stands where TERLOMA.in.bak goes): nothing is
// saved, the deck stays as it was, no temporary file is left, and the message says why.
TEST_F(ScreenSession, BackupRefusedWithItsReason) {
    ScreenRun run;
    write_file(run.folder.file("TERLOMA.in"), example("three-layer-dual"));
    write_file(run.folder.file("gauss.qua"), shipped_gauss());
    fs::create_directory(run.folder.file("TERLOMA.in.bak"));
    run.start();
    ASSERT_TRUE(run.shows("TERLOMA.in opened")) << run.screen();
    run.tabs(kModulus1);
    run.clear_and_type("3500");
    run.press({"Tab", "F2"});
    EXPECT_TRUE(run.shows("error: cannot save: cannot keep the previous deck as TERLOMA.in.bak "
                          "(Is a directory): nothing saved"))
        << run.screen();
    EXPECT_TRUE(run.shows("unsaved changes"));
    run.press({"C-c"});
    EXPECT_EQ(run.exit_status(), 130);
    EXPECT_EQ(run.deck(), example("three-layer-dual"));
    EXPECT_TRUE(fs::is_empty(run.folder.file("TERLOMA.in.bak")));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(run.folder.run_dir())) ++entries;
    EXPECT_EQ(entries, 3);
}

// Esc with unsaved changes asks first: Esc goes back to the form, n quits without saving,
// y saves and quits.
TEST_F(ScreenSession, QuittingWithUnsavedChanges) {
    const std::string question = "Unsaved changes. y: save and quit  n: quit without saving  Esc: go back";
    for (const char* answer : {"n", "y"}) {
        ScreenRun run;
        write_file(run.folder.file("TERLOMA.in"), example("three-layer-dual"));
        write_file(run.folder.file("gauss.qua"), shipped_gauss());
        run.start();
        ASSERT_TRUE(run.shows("TERLOMA.in opened")) << run.screen();
        run.tabs(kModulus1);
        run.clear_and_type("3500");
        run.press({"Escape"});
        ASSERT_TRUE(run.shows(question)) << run.screen();
        run.press({"Escape"});
        EXPECT_TRUE(run.no_longer_shows(question)) << run.screen();
        EXPECT_TRUE(run.shows("3500"));
        run.press({"Escape"});
        ASSERT_TRUE(run.shows(question)) << run.screen();
        run.press({answer});
        EXPECT_EQ(run.exit_status(), 0) << answer;
        if (std::string(answer) == "n") {
            EXPECT_EQ(run.deck(), example("three-layer-dual"));
            EXPECT_FALSE(fs::exists(run.folder.file("TERLOMA.in.bak")));
        } else {
            EXPECT_NE(run.deck().find("\n3500 300 50           moduli"), std::string::npos)
                << run.deck();
            EXPECT_EQ(file_text(run.folder.file("TERLOMA.in.bak")), example("three-layer-dual"));
        }
    }
}

// A folder that cannot be written: the status line says so and the values stay on the
// screen. Root writes anywhere, so as root the program runs as the user "nobody" (setpriv),
// from a copy beside the folder.
TEST_F(ScreenSession, UnwritableFolder) {
    ScreenRun run;
    std::string prefix;
    std::string program = DAZUVAV_PROGRAM;
    if (geteuid() == 0) {
        if (std::system("command -v setpriv > /dev/null") != 0) {
            GTEST_SKIP() << "running as root without setpriv: cannot drop privileges";
        }
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        program = (run.folder.root() / "dazuvav").string();
        fs::copy_file(DAZUVAV_PROGRAM, program);
        fs::permissions(run.folder.root(), fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
    }
    fs::permissions(run.folder.run_dir(), fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
    run.start(prefix + " " + quoted_for_shell(program));
    ASSERT_TRUE(run.shows("F2 saves it")) << run.screen();
    run.tabs(kModulus1);
    run.clear_and_type("4321");
    run.press({"Tab", "F2"});
    EXPECT_TRUE(run.shows("error: cannot save: cannot write in this folder (Permission denied): nothing saved"))
        << run.screen();
    EXPECT_NE(run.screen().find("   1    4321"), std::string::npos) << run.screen();
    EXPECT_TRUE(run.shows("unsaved changes"));
    run.press({"Escape"});
    ASSERT_TRUE(run.shows("Unsaved changes.")) << run.screen();
    run.press({"n"});
    EXPECT_EQ(run.exit_status(), 0);
    EXPECT_FALSE(fs::exists(run.folder.file("TERLOMA.in")));
}

// Too small a terminal gets a message; enlarged, the form is drawn.
TEST_F(ScreenSession, TooSmallThenEnlarged) {
    ScreenRun run;
    run.start(quoted_for_shell(DAZUVAV_PROGRAM), 70, 20);
    ASSERT_TRUE(run.shows("The terminal is 70 x 20: dazuvav needs 80 x 24. Please enlarge it."))
        << run.screen();
    run.terminal->resize(100, 30);
    EXPECT_TRUE(run.shows("Number of layers")) << run.screen();
    EXPECT_TRUE(run.shows("result rows 8 of 30"));
    run.terminal->resize(80, 24);
    EXPECT_TRUE(run.shows("Esc: quit")) << run.screen();
    run.press({"Escape"});
    EXPECT_EQ(run.exit_status(), 0);
}

// Ctrl-C ends at once, saves nothing and leaves the terminal's modes as they were. (Its last
// words go to a file: tmux may drop what a pane prints just before its process ends.)
TEST_F(ScreenSession, CtrlCRestoresTheTerminal) {
    ScreenRun run;
    write_file(run.folder.file("TERLOMA.in"), example("three-layer-dual"));
    const fs::path errors = run.folder.root() / "errors";
    run.start(quoted_for_shell(DAZUVAV_PROGRAM) + " 2> " + quoted_for_shell(errors.string()));
    ASSERT_TRUE(run.shows("TERLOMA.in opened")) << run.screen();
    run.tabs(kModulus1);
    run.clear_and_type("3500");
    run.press({"C-c"});
    EXPECT_EQ(run.exit_status(), 130);
    EXPECT_EQ(file_text(errors), "dazuvav: interrupted; changes not saved are lost\n");
    const std::string before = file_text(run.folder.root() / "stty-before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(file_text(run.folder.root() / "stty-after"), before);
    EXPECT_EQ(run.deck(), example("three-layer-dual"));
}

// A signal that ends the program (here SIGTERM, sent to it by its process id) restores the
// terminal too, and the exit status says which signal it was (128 + 15).
TEST_F(ScreenSession, TerminationSignalRestoresTheTerminal) {
    ScreenRun run;
    const fs::path pid = run.folder.root() / "pid";
    const fs::path errors = run.folder.root() / "errors";
    run.start("sh -c 'echo $$ > " + pid.string() + "; exec " + DAZUVAV_PROGRAM + "' 2> " +
              quoted_for_shell(errors.string()));
    ASSERT_TRUE(run.shows("F2 saves it")) << run.screen();
    ASSERT_TRUE(terl_test::eventually([&] { return !file_text(pid).empty(); }));
    ASSERT_EQ(kill(static_cast<pid_t>(std::stol(file_text(pid))), SIGTERM), 0);
    EXPECT_EQ(run.exit_status(), 143);
    EXPECT_EQ(file_text(errors), "dazuvav: interrupted; changes not saved are lost\n");
    const std::string before = file_text(run.folder.root() / "stty-before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(file_text(run.folder.root() / "stty-after"), before);
    EXPECT_FALSE(fs::exists(run.folder.file("TERLOMA.in")));
}

// Without a terminal the program says so and ends with status 2, touching nothing.
TEST(Screen, NotATerminal) {
    terl_test::ProgramRun run;
    EXPECT_EQ(run.run("", DAZUVAV_PROGRAM), 2);
    EXPECT_EQ(run.errors(),
              "dazuvav: standard input and output must be a terminal: it is a full-screen program "
              "(write TERLOMA.in with an editor instead; " +
                  (fs::path(DAZUVAV_PROGRAM).parent_path().parent_path() / "share/terl/examples").string() +
                  " holds three decks)\n");
    EXPECT_EQ(run.console(), "");
    EXPECT_FALSE(fs::exists(run.file("TERLOMA.in")));
}

// The whole job: the programs installed into a scratch prefix, start run in an empty folder
// with them on the search path. The deck typed on the screen (the example with a 45 kN single
// wheel) gives the report that the analysis program gives for the same deck written by hand.
TEST_F(ScreenSession, StartRunsTheWholeJob) {
    ScreenRun run;
    const fs::path prefix = run.folder.root() / "installed";
    const std::string install = quoted_for_shell(TERL_CMAKE) + " --install " +
                                quoted_for_shell(TERL_BUILD_DIR) + " --prefix " +
                                quoted_for_shell(prefix.string()) + " > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    for (const char* program : {"start", "terl", "terlfile", "dazuvav"}) {
        ASSERT_TRUE(fs::exists(prefix / "bin" / program)) << program;
    }
    ASSERT_EQ(file_text(prefix / "share/terl/gauss.qua"), shipped_gauss());

    run.start("env PATH=" + quoted_for_shell((prefix / "bin").string()) + ":\"$PATH\" start");
    ASSERT_TRUE(run.shows("no TERLOMA.in here")) << run.screen();
    run.tabs(kLoad);
    run.clear_and_type("45000");
    run.press({"Tab", "Tab", "Space", "F2"});
    ASSERT_TRUE(run.shows("saved TERLOMA.in; gauss.qua copied from " +
                          (prefix / "share/terl/gauss.qua").string()))
        << run.screen();
    run.press({"Escape"});
    EXPECT_EQ(run.exit_status(), 0) << run.screen();

    terl_test::ProgramRun by_hand;
    write_file(by_hand.file("TERLOMA.in"),
               "3\n3000 300 50\n0.35 0.35 0.40\n100 250\n45000 0.8\n2\n100 0\n350 155\n1\n");
    write_file(by_hand.file("gauss.qua"), shipped_gauss());
    ASSERT_EQ(by_hand.run(), 0);
    EXPECT_EQ(file_text(run.folder.file("TERLOMA.out")), by_hand.report());
    EXPECT_FALSE(by_hand.report().empty());
}

// The program on the fast FINAL and the program on the straightforward FINAL write the same
// report and the same console text, byte for byte, for every shipped deck and random decks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_files.hpp"

namespace fs = std::filesystem;

namespace {

#ifdef TERL_SANITIZED
constexpr int kRandomDecks = 6;  // the sanitizers slow the straightforward program down a lot
#else
constexpr int kRandomDecks = 24;
#endif

using terl_test::file_text;

struct Output {
    int status;
    std::string report;
    std::string console;
};

std::string shipped_gauss_table() { return file_text(fs::path(TERL_SOURCE_DIR) / "examples/gauss.qua"); }

// Runs one program on a deck in a fresh folder with a quadrature table (the shipped one
// unless given).
Output run(const char* program, const std::string& deck, const std::string& gauss = shipped_gauss_table()) {
    const terl_test::TemporaryFolder folder("terl-same");
    terl_test::write_file(folder / "TERLOMA.in", deck);
    terl_test::write_file(folder / "gauss.qua", gauss);
    const int status = terl_test::run_command(terl_test::command_in(folder.path(), program, "", "console", "errors"));
    return {status, file_text(folder / "TERLOMA.out"), file_text(folder / "console")};
}

void expect_same_output(const std::string& deck, const std::string& what,
                        const std::string& gauss = shipped_gauss_table()) {
    const Output fast = run(TERLFILE_PROGRAM, deck, gauss);
    const Output reference = run(TERLFILE_REFERENCE_PROGRAM, deck, gauss);
    EXPECT_EQ(fast.status, reference.status) << what;
    EXPECT_EQ(fast.report, reference.report) << what << "\n" << deck;
    EXPECT_EQ(fast.console, reference.console) << what << "\n" << deck;
}

// A valid deck of 2 to 5 layers whose points include the surface, interfaces, points below
// the last interface, the axis and the midpoint of a dual pair; within the 30-row limit.
std::string random_deck(std::mt19937& gen) {
    std::uniform_int_distribution<int> layers(2, 5);
    std::uniform_real_distribution<float> log_modulus(1.5f, 4.5f);
    std::uniform_real_distribution<float> ratio(0.15f, 0.49f);
    std::uniform_int_distribution<int> thickness(20, 600);
    std::uniform_int_distribution<int> load(10, 100);
    std::uniform_real_distribution<float> pressure(0.3f, 1.5f);
    std::uniform_int_distribution<int> offset(0, 600);
    std::uniform_int_distribution<int> kind(0, 5);
    std::bernoulli_distribution dual(0.5);

    const int nl = layers(gen);
    std::ostringstream deck;
    deck << nl << "\n";
    for (int i = 0; i < nl; ++i) deck << std::lround(std::pow(10.0f, log_modulus(gen))) << " ";
    deck << "\n";
    for (int i = 0; i < nl; ++i) deck << std::round(ratio(gen) * 100.0f) / 100.0f << " ";
    deck << "\n";
    std::vector<int> interfaces;
    int depth = 0;
    for (int i = 0; i < nl - 1; ++i) {
        const int h = thickness(gen);
        deck << h << " ";
        depth += h;
        interfaces.push_back(depth);
    }
    deck << "\n" << load(gen) * 1000 << " " << pressure(gen) << "\n";

    const bool two = dual(gen);
    const int budget = two ? 15 : 30;  // result rows per wheel
    std::vector<std::pair<int, int>> points;
    int rows = 0;
    std::uniform_int_distribution<std::size_t> which(0, interfaces.size() - 1);
    while (true) {
        int z = 0;
        int r = offset(gen);
        switch (kind(gen)) {
            case 0: z = 0; break;
            case 1: z = interfaces[which(gen)]; break;
            case 2: z = depth + thickness(gen); break;
            case 3: z = std::uniform_int_distribution<int>(1, depth)(gen), r = 0; break;
            case 4: z = std::uniform_int_distribution<int>(1, depth)(gen), r = 155; break;
            default: z = std::uniform_int_distribution<int>(1, depth + 300)(gen); break;
        }
        bool on_interface = false;
        for (int d : interfaces) on_interface = on_interface || d == z;
        const int need = on_interface ? 2 : 1;
        if (rows + need > budget || points.size() >= 8) break;
        rows += need;
        points.emplace_back(z, r);
    }
    deck << points.size() << "\n";
    for (const auto& [z, r] : points) deck << z << " " << r << "\n";
    deck << (two ? 2 : 1) << "\n";
    return deck.str();
}

}  // namespace

TEST(SameReports, ShippedAndTestDecks) {
    std::vector<fs::path> decks;
    for (const fs::path& root : {fs::path(TERL_SOURCE_DIR) / "examples",
                                fs::path(TERL_SOURCE_DIR) / "tests/driver/cases"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().filename() == "TERLOMA.in") decks.push_back(entry.path());
        }
    }
    ASSERT_GE(decks.size(), 3u);
    for (const fs::path& deck : decks) expect_same_output(file_text(deck), deck.string());
}

TEST(SameReports, RandomDecks) {
    std::mt19937 gen(1215);
    for (int i = 0; i < kRandomDecks; ++i) {
        const std::string deck = random_deck(gen);
        const Output fast = run(TERLFILE_PROGRAM, deck);
        ASSERT_EQ(fast.status, 0) << deck;  // the comparison is only worth something on runs
        expect_same_output(deck, "random deck " + std::to_string(i));
    }
}

// A quadrature table with its abscissae the other way round (positive first, each set's
// nodes then decreasing): the quadrature points of an evaluation no longer come in
// increasing order, and none of them may be lost on the way.
TEST(SameReports, QuadratureTableTheOtherWayRound) {
    std::string gauss;
    std::istringstream lines(shipped_gauss_table());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        double x = 0.0;
        std::string weight;
        if (fields >> x >> weight) {
            std::ostringstream flipped;
            flipped.precision(15);
            flipped << " " << -x << "  " << weight;
            line = flipped.str();
        }
        gauss += line + "\n";
    }
    ASSERT_NE(gauss, shipped_gauss_table());
    std::mt19937 gen(1216);
    for (int i = 0; i < 4; ++i) {
        const std::string deck = random_deck(gen);
        ASSERT_EQ(run(TERLFILE_PROGRAM, deck, gauss).status, 0) << deck;
        expect_same_output(deck, "random deck " + std::to_string(i), gauss);
    }
    for (const char* example : {"five-layer", "three-layer-dual"}) {
        expect_same_output(file_text(fs::path(TERL_SOURCE_DIR) / "examples" / example / "TERLOMA.in"), example,
                           gauss);
    }
}

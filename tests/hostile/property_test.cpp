// Properties of the built program over many random valid decks: 2 to 5 layers, moduli 20 to
// 30000 MPa, Poisson's ratios 0.15 to 0.49, thicknesses 20 to 600 mm, loads 10 to 100 kN,
// pressures 0.3 to 1.5 MPa; points on the surface, on interfaces, inside layers and in the
// bottom layer, at distances 0, 155, 310 and at random. Each deck runs three times: as a
// dual-wheel deck, and as single-wheel decks with the distances R and |R - 310|.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "program_run.hpp"

namespace {

using namespace terl_test;

#ifndef TERL_PROPERTY_DECKS
#define TERL_PROPERTY_DECKS 300
#endif
constexpr int kDecks = TERL_PROPERTY_DECKS;
constexpr unsigned kFirstSeed = 20240601;

// Interface agreement: the bonded interface carries the same vertical and shear traction and
// the same displacements on both sides, so SigmaZ, TaoRZ, DispZ, epT and epR of the two rows
// of an interface point are one value each, computed twice in single precision with different
// layer constants. Measured on interface points less than three contact radii deep (1500
// random decks): up to 2.6e-4 Q for SigmaZ and TaoRZ, 1.2e-3 of DispZ, 2.6e-3 of the point's
// largest strain for epT and epR; 1e-2 leaves room for that. A fault in the layer constants,
// the layer's modulus or the interface conditions moves them by tens of per cent. (Deeper
// down the agreement decays: 1e-2 of the largest strain at 3 to 3.5 radii, 5e-2 below.)
// On the axis symmetry makes SigmaT = SigmaR (and so epT = epR, which are formed from them);
// the two come from integrals of different passes, cut off where depth x m reaches 7, so they
// agree to the same tolerance of Q below the surface zone; near the surface the cut-off at
// m = 150 leaves a few per cent.
constexpr double kAgreement = 1e-2;

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct Point {
    std::string Z;  // as written in the deck
    int R = 0;
    bool on_interface = false;
};

struct Deck {
    int NL = 0;
    std::vector<std::string> E, PR;
    std::vector<int> H;
    int load = 0;
    double q = 0.0;
    std::vector<Point> points;
};

// Thicknesses are whole millimetres, so interface depths are exact in single precision;
// depths inside a layer end in .5 and are never an interface.
// Points deeper than `deepest` contact radii are left out.
Deck random_deck(std::mt19937& rng, double deepest) {
    auto uniform = [&rng](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(rng);
    };
    auto integer = [&rng](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    Deck deck;
    deck.NL = integer(2, 5);
    for (int i = 0; i < deck.NL; ++i) {
        deck.E.push_back(fixed(std::exp(uniform(std::log(20.0), std::log(30000.0))), 1));
        deck.PR.push_back(fixed(uniform(0.15, 0.49), 3));
    }
    std::vector<int> bottoms;  // depth of each interface
    for (int i = 0; i + 1 < deck.NL; ++i) {
        deck.H.push_back(integer(20, 600));
        bottoms.push_back((bottoms.empty() ? 0 : bottoms.back()) + deck.H.back());
    }
    deck.load = integer(10000, 100000);
    deck.q = std::round(uniform(0.3, 1.5) * 100.0) / 100.0;

    auto distance = [&]() {
        const int pick = integer(0, 3);
        return pick == 0 ? 0 : pick == 1 ? 155 : pick == 2 ? 310 : integer(0, 600);
    };
    deck.points.push_back({"0", distance(), false});
    for (int bottom : bottoms) {
        if (integer(0, 2) > 0) deck.points.push_back({std::to_string(bottom), distance(), true});
    }
    const int inside = integer(1, 2);
    for (int k = 0; k < inside; ++k) {
        const int layer = integer(0, deck.NL - 1);
        const int top = layer == 0 ? 0 : bottoms[layer - 1];
        const int bottom = layer + 1 < deck.NL ? bottoms[layer] : top + 600;
        deck.points.push_back({std::to_string(integer(top, bottom - 1)) + ".5", distance(), false});
    }
    const double limit = deepest * std::sqrt(deck.load / (3.14159265 * deck.q));
    std::erase_if(deck.points, [limit](const Point& p) { return std::stod(p.Z) > limit; });
    std::shuffle(deck.points.begin(), deck.points.end(), rng);
    return deck;
}

// The deck's text; second_wheel: distances |R - 310| instead of R.
std::string deck_text(const Deck& deck, int wheels, bool second_wheel) {
    auto join = [](const auto& values) {
        std::string line;
        for (const auto& v : values) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, int>) {
                line += std::to_string(v) + " ";
            } else {
                line += v + " ";
            }
        }
        return line + "\n";
    };
    std::string text = std::to_string(deck.NL) + "\n" + join(deck.E) + join(deck.PR) + join(deck.H);
    text += std::to_string(deck.load) + " " + fixed(deck.q, 2) + "\n";
    text += std::to_string(deck.points.size()) + "\n";
    for (const Point& p : deck.points) {
        text += p.Z + " " + std::to_string(second_wheel ? std::abs(p.R - 310) : p.R) + "\n";
    }
    return text + std::to_string(wheels) + "\n";
}

// Runs a deck and reads its rows; every failure is recorded against `what`.
std::vector<ReportRow> run_deck(const std::string& text, const std::string& gauss,
                                const std::string& what) {
    ProgramRun run;
    write_file(run.file("TERLOMA.in"), text);
    write_file(run.file("gauss.qua"), gauss);
    EXPECT_EQ(run.run(), 0) << what;
    // Nothing on standard error but the check's lines: replaced rows, surface rows kept.
    for (const std::string& line : lines_of(run.other_errors())) {
        EXPECT_TRUE(line.rfind("terlfile: warning: the rows of point", 0) == 0 ||
                    line.rfind("terlfile: warning: on the surface (point", 0) == 0)
            << what << line;
    }
    const std::string report = run.report();
    EXPECT_EQ(report.find_first_of("*"), std::string::npos) << what << "\n" << report;
    std::vector<ReportRow> rows;
    const std::vector<std::string> lines = lines_of(report);
    for (std::size_t i = 8; i < lines.size(); ++i) {
        ReportRow row;
        bool ok = false;
        parse_row(lines[i], row, ok);
        EXPECT_TRUE(ok) << what << ": row " << i - 7 << " unreadable: " << lines[i];
        for (int k = 0; ok && k < 8; ++k) EXPECT_TRUE(std::isfinite(row.values[k])) << what;
        rows.push_back(row);
    }
    return rows;
}

double largest_strain(const ReportRow& a, const ReportRow& b) {
    double largest = 0.0;
    for (int k = 5; k < 8; ++k) {
        largest = std::max({largest, std::abs(a.values[k]), std::abs(b.values[k])});
    }
    return largest;
}

// The values of columns `k` of two rows agree within kAgreement of `scale`, plus the rounding
// of the two shown values.
void expect_agree(const ReportRow& a, int ka, const ReportRow& b, int kb, double scale,
                  const std::string& what) {
    const double allowed = kAgreement * scale + half_unit(a.texts[ka]) + half_unit(b.texts[kb]);
    EXPECT_LE(std::abs(a.values[ka] - b.values[kb]), allowed)
        << what << ": " << kResponseNames[ka] << " " << a.texts[ka] << " against "
        << kResponseNames[kb] << " " << b.texts[kb];
}

// Interface rows and the axis are compared down to this many contact radii; below it only
// the size of the stresses is bounded: no layered structure of the random ranges carries
// anywhere near 20 times the tyre pressure.
constexpr double kAgreementDepth = 3.0;
constexpr double kLargestStress = 20.0;

double contact_radius(const Deck& deck) { return std::sqrt(deck.load / (3.14159265 * deck.q)); }

// A row keeps its single-precision values only within 0.9 % (on the surface 7 %) of the run's
// largest magnitude of each response from the accurate values.
constexpr double kChoice = 0.009;
constexpr double kSurfaceChoice = 0.07;

// The surface carries the tyre pressure inside the contact circle and nothing outside it,
// and no shear anywhere (the boundary conditions); points near the rim, where the step in
// pressure lies, are left out. There the integrals are cut off at m = 150 with their kernels
// still oscillating at full height: measured up to 2.6 % of Q off just beside the axis
// (300 decks), so 5 % of Q; a lost factor or sign is far beyond it.
constexpr double kSurface = 5e-2;
void check_surface(const Deck& deck, const ReportRow& row, const std::string& what) {
    const double radius = contact_radius(deck);
    const double pressure = row.R < 0.8 * radius ? -deck.q : row.R > 1.2 * radius ? 0.0 : NAN;
    if (!std::isnan(pressure)) {
        EXPECT_NEAR(row.values[0], pressure, kSurface * deck.q + half_unit(row.texts[0]))
            << what << ": SigmaZ on the surface, contact radius " << radius;
    }
    EXPECT_NEAR(row.values[3], 0.0, kSurface * deck.q + half_unit(row.texts[3]))
        << what << ": TaoRZ on the surface";
}

// Rows, interface agreement, the surface and the axis of one single-wheel run.
void check_single(const Deck& deck, const std::vector<ReportRow>& rows, bool second_wheel,
                  const std::string& what) {
    std::size_t expected = 0;
    for (const Point& p : deck.points) expected += p.on_interface ? 2 : 1;
    ASSERT_EQ(rows.size(), expected) << what;
    std::size_t i = 0;
    for (const Point& p : deck.points) {
        const int R = second_wheel ? std::abs(p.R - 310) : p.R;
        const std::string at = what + ", point " + p.Z + " " + std::to_string(R);
        const ReportRow& first = rows[i++];
        EXPECT_FALSE(first.second) << at;
        EXPECT_NEAR(first.Z, std::stod(p.Z), 0.005) << at;
        EXPECT_NEAR(first.R, R, 0.005) << at;
        if (p.Z == "0") check_surface(deck, first, at);
        if (first.Z > kAgreementDepth * contact_radius(deck)) {
            // Deeper down the single-precision constants leave the small responses a few per
            // cent uncertain; what must hold there is that nothing is absurd.
            for (int k = 0; k < 4; ++k) {
                EXPECT_LE(std::abs(first.values[k]), kLargestStress * deck.q)
                    << at << ": " << kResponseNames[k] << " " << first.texts[k];
            }
            if (p.on_interface) ++i;
            continue;
        }
        if (R == 0) {
            EXPECT_EQ(first.values[3], 0.0) << at << ": TaoRZ on the axis";
            if (first.Z > 0.1 * contact_radius(deck)) {
                expect_agree(first, 1, first, 2, deck.q, at + " on the axis");
            }
        }
        if (!p.on_interface) continue;
        const ReportRow& below = rows[i++];
        EXPECT_TRUE(below.second) << at;
        EXPECT_EQ(below.Z, first.Z) << at;
        const std::string pair = at + " (interface)";
        expect_agree(first, 0, below, 0, deck.q, pair);
        expect_agree(first, 3, below, 3, deck.q, pair);
        const double displacement = std::max(std::abs(first.values[4]), std::abs(below.values[4]));
        expect_agree(first, 4, below, 4, displacement, pair);
        expect_agree(first, 6, below, 6, largest_strain(first, below), pair);
        expect_agree(first, 7, below, 7, largest_strain(first, below), pair);
    }
}

// Every deck: exit 0, one row per point and one more per interface point, every value finite;
// the dual rows the sums of the single-wheel rows; interface rows, the axis and the surface as
// above. Decks whose points all lie deeper than `deepest` contact radii are skipped.
void check_random_decks(unsigned seed, double deepest) {
    const std::string gauss = file_text(fs::path(TERL_SOURCE_DIR) / "examples/gauss.qua");
    ASSERT_FALSE(gauss.empty());
    std::mt19937 rng(seed);
    for (int n = 0; n < kDecks; ++n) {
        const Deck deck = random_deck(rng, deepest);
        if (deck.points.empty()) continue;
        const std::string what = "deck " + std::to_string(n) + ":\n" + deck_text(deck, 2, false);
        const std::vector<ReportRow> dual =
            run_deck(deck_text(deck, 2, false), gauss, what + "(dual)");
        const std::vector<ReportRow> near = run_deck(deck_text(deck, 1, false), gauss, what + "(R)");
        const std::vector<ReportRow> far =
            run_deck(deck_text(deck, 1, true), gauss, what + "(|R-310|)");
        check_single(deck, near, false, what + "(R)");
        check_single(deck, far, true, what + "(|R-310|)");

        // The dual rows are the sums of the two single-wheel rows: the same evaluations added
        // in single precision, so they differ only by the rounding of the three shown values.
        // A point may keep its single-precision values in one run and take the accurate ones
        // in another (the choice depends on the run's largest magnitudes); each run's row is
        // within 0.9 % (on the surface 7 %) of its own run's largest magnitude of that
        // response from the accurate value, and the dual run's is at most the sum of the two
        // single-wheel runs'.
        ASSERT_EQ(dual.size(), near.size()) << what;
        ASSERT_EQ(far.size(), near.size()) << what;
        double largest[8] = {};
        for (const auto* rows : {&near, &far}) {
            for (const ReportRow& row : *rows) {
                for (int k = 0; k < 8; ++k) largest[k] = std::max(largest[k], std::abs(row.values[k]));
            }
        }
        for (std::size_t i = 0; i < dual.size(); ++i) {
            EXPECT_EQ(dual[i].Z, near[i].Z) << what;
            EXPECT_EQ(dual[i].R, near[i].R) << what;
            EXPECT_EQ(dual[i].second, near[i].second) << what;
            const bool checked_depth = dual[i].Z > 0.0;
            for (int k = 0; k < 8; ++k) {
                const double rounding = half_unit(dual[i].texts[k]) + half_unit(near[i].texts[k]) +
                                        half_unit(far[i].texts[k]);
                const double allowed =
                    rounding + 4.0 * (checked_depth ? kChoice : kSurfaceChoice) * largest[k] * 1.1;
                EXPECT_LE(std::abs(dual[i].values[k] - (near[i].values[k] + far[i].values[k])),
                          allowed * (1.0 + 1e-6))
                    << what << "row " << i + 1 << ", " << kResponseNames[k] << ": dual "
                    << dual[i].texts[k] << ", single " << near[i].texts[k] << " + "
                    << far[i].texts[k];
            }
        }
        if (::testing::Test::HasFailure()) break;  // one deck's failures are enough to read
    }
}

}  // namespace

// Points down to three contact radii.
TEST(RandomDecks, DownToThreeContactRadii) { check_random_decks(kFirstSeed, 3.0); }

// Every point the layer ranges allow, down to 600 mm into the bottom layer (up to about 60
// contact radii); below three contact radii the stresses are bounded, not compared.
TEST(RandomDecks, DownToTheBottomLayer) { check_random_decks(kFirstSeed + 1, 1e9); }

// The screening of a run's rows: clearly_kept may settle a run only where check_rows, given
// any engine values within the allowance, would keep every row and name none.
#include "sound_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace terl::classic;

namespace {

constexpr double kAllowance = 3e-4;

// Largest magnitudes of the eight responses in these runs: stresses, displacement, strains.
constexpr double kScale[8] = {0.8, 1.9, 1.9, 0.39, 0.49, 4.3e-4, 1.9e-4, 1.9e-4};

// A run's evaluations with their classic rows, and the engine's rows beside them.
struct CheckedRun {
    std::vector<Evaluation> evaluations;
    std::vector<terl::classic::ResultRow> engine;
};

// A run of one wheel (or two): a surface point, then two below it; the classic rows as the
// engine's until moved.
CheckedRun run_of(std::mt19937& random, bool dual) {
    std::uniform_real_distribution<double> part(-1.0, 1.0);
    CheckedRun run;
    const float depths[] = {0.0f, 150.0f, 600.0f};
    for (int wheel = 1; wheel <= (dual ? 2 : 1); ++wheel) {
        for (int i = 0; i < 3; ++i) {
            Evaluation ev{i + 1, wheel, depths[i], 50.0f, i + 1, 1, {}};
            ev.row[0] = depths[i];
            ev.row[1] = 50.0f;
            for (int k = 0; k < 8; ++k) ev.row[k + 2] = float(kScale[k] * part(random));
            run.evaluations.push_back(ev);
        }
    }
    // Every response reaches its scale somewhere, so the scales are known.
    for (int k = 0; k < 8; ++k) run.evaluations[1].row[k + 2] = float(kScale[k]);
    for (const Evaluation& ev : run.evaluations) run.engine.push_back(ev.row);
    return run;
}

// Moves the classic value of response k of row i by `part` of the response's scale.
void move_classic(std::vector<Evaluation>& evaluations, std::size_t i, int k, double part) {
    evaluations[i].row[k + 2] = float(evaluations[i].row[k + 2] + part * kScale[k]);
}

// What check_rows does with these engine values: rows replaced and lines said.
struct Outcome {
    int replaced = 0;
    std::vector<std::string> said;
};

Outcome check(std::vector<Evaluation> evaluations, const std::vector<terl::classic::ResultRow>& engine, bool dual) {
    Outcome out;
    check_rows(evaluations, engine, dual, DeckPlaces{}, [&out](const std::string& line) { out.said.push_back(line); });
    for (const Evaluation& ev : evaluations) out.replaced += ev.replaced ? 1 : 0;
    return out;
}

}  // namespace

// Cases near each limit: only rows well inside every limit settle the run.
TEST(Screening, SettlesOnlyRowsWellInsideTheLimits) {
    const struct {
        const char* what;
        std::size_t row;  // 0: the surface row
        int response;
        double off;  // parts of the response's scale
        bool settled;
    } cases[] = {
        {"nothing off", 1, 0, 0.0, true},
        {"below the surface, well inside", 2, 7, 0.006, true},
        {"below the surface, at the limit less half the allowance", 2, 7, 0.009 - kAllowance / 2, false},
        {"below the surface, beyond the limit", 1, 4, 0.0095, false},
        {"surface, within the warning's limit", 0, 1, 0.015, true},
        {"surface, near the warning's limit", 0, 1, 0.02 - kAllowance, false},
        {"surface, named but kept", 0, 5, 0.05, false},
        {"surface, replaced", 0, 2, 0.08, false},
    };
    for (const auto& c : cases) {
        std::mt19937 random(7);
        CheckedRun run = run_of(random, false);
        move_classic(run.evaluations, c.row, c.response, c.off);
        EXPECT_EQ(clearly_kept(run.evaluations, run.engine, kAllowance, false), c.settled) << c.what;
    }
}

TEST(Screening, LeavesToTheCheckWhatItCannotBound) {
    std::mt19937 random(11);
    const CheckedRun run = run_of(random, false);
    const std::vector<Evaluation>& evaluations = run.evaluations;
    const std::vector<terl::classic::ResultRow>& engine = run.engine;
    EXPECT_TRUE(clearly_kept(evaluations, engine, kAllowance, false));

    std::vector<terl::classic::ResultRow> infinite = engine;
    infinite[2][6] = INFINITY;  // beyond single precision: the check stops the run
    EXPECT_FALSE(clearly_kept(evaluations, infinite, kAllowance, false));

    std::vector<Evaluation> not_finite = evaluations;
    not_finite[1].row[3] = NAN;
    EXPECT_FALSE(clearly_kept(not_finite, engine, kAllowance, false));

    // A response zero everywhere: whether the check's engine gives exact zeros is its to say.
    CheckedRun zero = run;
    for (Evaluation& ev : zero.evaluations) ev.row[5] = 0.0f;
    for (terl::classic::ResultRow& row : zero.engine) row[5] = 0.0f;
    EXPECT_FALSE(clearly_kept(zero.evaluations, zero.engine, kAllowance, false));

    EXPECT_FALSE(clearly_kept(evaluations, {engine[0]}, kAllowance, false));  // rows missing
}

// Random runs with rows off by up to twice the limits: wherever the screening settles a run,
// the check on any engine values within the allowance (here the extremes and random ones)
// keeps every row and says nothing; and it settles a fair share of them.
TEST(Screening, WhatItSettlesTheCheckKeepsWhateverTheEngineWithinTheAllowance) {
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int settled = 0;
    int runs = 0;
    for (bool dual : {false, true}) {
        for (int trial = 0; trial < 400; ++trial, ++runs) {
            CheckedRun run = run_of(random, dual);
            std::vector<Evaluation>& evaluations = run.evaluations;
            const std::vector<terl::classic::ResultRow>& engine = run.engine;
            for (std::size_t i = 0; i < evaluations.size(); ++i) {
                const double limit = evaluations[i].Z <= 0.0f ? 0.02 : 0.009;
                const int k = int(random() % 8);
                move_classic(evaluations, i, k, 2.0 * limit * unit(random) * (dual ? 0.5 : 1.0));
            }
            if (!clearly_kept(evaluations, engine, kAllowance, dual)) continue;
            ++settled;
            for (int variant = 0; variant < 20; ++variant) {
                std::vector<terl::classic::ResultRow> moved = engine;
                for (terl::classic::ResultRow& row : moved) {
                    for (int k = 0; k < 8; ++k) {
                        const double step = variant < 2 ? (variant == 0 ? 1.0 : -1.0) : unit(random);
                        // Within the allowance of the wheel's scale, rounded inwards.
                        row[k + 2] = float(row[k + 2] + 0.999 * kAllowance * kScale[k] * step);
                    }
                }
                const Outcome o = check(evaluations, moved, dual);
                ASSERT_EQ(o.replaced, 0) << "trial " << trial << (dual ? ", dual" : "");
                ASSERT_TRUE(o.said.empty()) << o.said.front();
            }
        }
    }
    EXPECT_GT(settled, runs / 20);
    EXPECT_LT(settled, runs);
}

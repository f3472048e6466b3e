// The evaluator's two methods give the same bits, and evaluators on two threads (both
// methods) give the bits of one evaluator alone.
#include "point_evaluator.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "reference_math.hpp"

using namespace terl::classic;

namespace {

struct Evaluation {
    float z, r;
    int lay;
};

// Three structures of two to five layers; the points cover the surface, the inside of a
// layer and both sides of an interface, on and off the axis.
struct Deck {
    std::vector<float> e, pr, h;
    float radius;
    std::vector<Evaluation> points;
};

const std::vector<Deck>& decks() {
    static const std::vector<Deck> d = {
        {{5000, 4000, 500, 150, 50}, {0.35f, 0.35f, 0.35f, 0.4f, 0.45f}, {40, 80, 200, 300}, 126.0f,
         {{0, 0, 1}, {40, 0, 1}, {40, 0, 2}, {120, 155, 2}, {120, 155, 3}, {620, 0, 4}, {800, 30, 5}}},
        {{3000, 100}, {0.35f, 0.45f}, {150}, 100.0f, {{0, 300, 1}, {150, 0, 1}, {150, 0, 2}, {400, 200, 2}}},
        {{8000, 2000, 60}, {0.3f, 0.35f, 0.4f}, {100, 250}, 150.0f, {{25, 75, 1}, {350, 0, 2}, {350, 0, 3}}},
    };
    return d;
}

using Rows = std::vector<ResultRow>;

Rows run(PointEvaluator& evaluator) {
    GaussTable XG{"XG"}, WG{"WG"};
    GaussCounts NG{"NG"};
    reference::fill_gauss_table(10, XG, WG, NG);
    Rows rows;
    for (const Deck& d : decks()) {
        LayerTable E{"E"}, PR{"PR"}, H{"H"};
        const int nl = int(d.e.size());
        for (int i = 1; i <= nl; ++i) {
            E(i) = d.e[i - 1];
            PR(i) = d.pr[i - 1];
            if (i < nl) H(i) = d.h[i - 1];
        }
        for (const Evaluation& p : d.points) {
            rows.push_back(evaluator.row(p.z, p.r, p.lay, nl, E, PR, H, d.radius, 0.7f, XG, WG, NG, 2));
        }
    }
    return rows;
}

bool same_bits(const Rows& a, const Rows& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

TEST(PointEvaluator, BothMethodsGiveTheSameBits) {
    PointEvaluator fast(EvaluationMethod::fast);
    PointEvaluator straightforward(EvaluationMethod::straightforward);
    const Rows a = run(fast);
    const Rows b = run(straightforward);
    EXPECT_TRUE(same_bits(a, b));
    EXPECT_NE(a[0][2], 0.0f);  // a real evaluation, not an empty one
    // Once more with the cache warm: still the same.
    EXPECT_TRUE(same_bits(run(fast), b));
}

TEST(PointEvaluator, EvaluatorsOnTwoThreadsGiveTheBitsOfOne) {
    for (EvaluationMethod method : {EvaluationMethod::fast, EvaluationMethod::straightforward}) {
        PointEvaluator alone(method);
        const Rows expected = run(alone);
        Rows first, second;
        std::thread t1([&] {
            PointEvaluator e(method);
            first = run(e);
        });
        std::thread t2([&] {
            PointEvaluator e(method);
            second = run(e);
        });
        t1.join();
        t2.join();
        EXPECT_TRUE(same_bits(first, expected));
        EXPECT_TRUE(same_bits(second, expected));
    }
}

}  // namespace

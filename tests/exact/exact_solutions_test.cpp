// The reports of both builds of the program against exact solutions, on decks where the
// single-precision evaluation alone goes wrong: deep interfaces, thick layers, small contact
// radii (down to a load typed in kN), a dual wheel on a thick fill, a point typed at the sum of
// the typed thicknesses. Every row below the surface must lie within 1 % of that response's
// largest magnitude in the run (plus the rounding of the shown value), a surface row within
// 7 %, named in a warning beyond 2 %.
//
// Exact values: identical layers form a homogeneous half-space, whose values on the axis are
// closed forms; the layered decks' values come from layered_reference_solution.py beside this
// file, an independent computation (the full layer system in arbitrary precision, fine
// Gauss-Legendre quadrature to the decay of the integrands).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "support/closed_forms.hpp"

namespace {

using namespace terl_test;

struct ExactRow {
    double Z, R;
    int layer;
    double values[8];  // SigmaZ, SigmaT, SigmaR, TaoRZ, DispZ, epZ, epT, epR
};

struct ExactDeck {
    const char* name;
    int NL;
    std::vector<double> E, PR, H;
    double load, q;
    int wheels;
    std::vector<ExactRow> rows;
};

// From layered_reference_solution.py (dual wheel: plain sums of both wheels, as reported).
const std::vector<ExactDeck>& layered_decks() {
    static const std::vector<ExactDeck> decks = {
#include "layered_reference_rows.inc"
    };
    return decks;
}

// The row of a point on the axis of a homogeneous half-space, from the closed forms.
ExactRow axis_row(double z, int layer, double a, double q, double e, double nu) {
    const HalfSpaceAxis s = half_space_axis(q, a, e, nu, z);
    return {z, 0.0, layer, {s.sigma_z, s.sigma_r, s.sigma_r, 0.0, s.u_z, s.eps_z, s.eps_r, s.eps_r}};
}

// Identical layers with deep interfaces, on the axis from just below the surface to far below
// the last interface; one under an ordinary wheel, one under a load typed in kN.
std::vector<ExactDeck> half_space_decks() {
    std::vector<ExactDeck> decks;
    for (double load : {40000.0, 40.0}) {
        const double q = 0.7, e = 150.0, nu = 0.4;
        const double a = std::sqrt(load / (std::numbers::pi * q));
        ExactDeck d{load > 1000.0 ? "identical layers" : "identical layers, load in kN", 3,
                    {e, e, e}, {nu, nu, nu}, {1500.0, 1500.0}, load, q, 1, {}};
        for (double z : {0.0, 2.0, 60.0, 600.0}) d.rows.push_back(axis_row(z, 1, a, q, e, nu));
        d.rows.push_back(axis_row(1500.0, 1, a, q, e, nu));
        d.rows.push_back(axis_row(1500.0, 2, a, q, e, nu));
        d.rows.push_back(axis_row(3000.0, 2, a, q, e, nu));
        d.rows.push_back(axis_row(3000.0, 3, a, q, e, nu));
        d.rows.push_back(axis_row(5000.0, 3, a, q, e, nu));
        decks.push_back(d);
    }
    return decks;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string deck_text(const ExactDeck& d) {
    auto join = [](const std::vector<double>& values) {
        std::string line;
        for (double v : values) line += number(v) + " ";
        return line + "\n";
    };
    std::string text = std::to_string(d.NL) + "\n" + join(d.E) + join(d.PR) + join(d.H);
    text += number(d.load) + " " + number(d.q) + "\n";
    std::vector<const ExactRow*> points;  // each point once, in order
    for (const ExactRow& r : d.rows) {
        if (points.empty() || points.back()->Z != r.Z || points.back()->R != r.R) points.push_back(&r);
    }
    text += std::to_string(points.size()) + "\n";
    for (const ExactRow* p : points) text += number(p->Z) + " " + number(p->R) + "\n";
    return text + std::to_string(d.wheels) + "\n";
}

void check_deck(const ExactDeck& d, const std::string& program) {
    const std::string what = std::string(d.name) + ", " + program + ":\n" + deck_text(d);
    ProgramRun run;
    write_file(run.file("TERLOMA.in"), deck_text(d));
    write_file(run.file("gauss.qua"), file_text(fs::path(TERL_SOURCE_DIR) / "examples/gauss.qua"));
    ASSERT_EQ(run.run("", program), 0) << what << run.errors();
    const std::vector<std::string> lines = lines_of(run.report());
    ASSERT_EQ(lines.size(), 8 + d.rows.size()) << what << run.report();

    double largest[8] = {};
    for (const ExactRow& r : d.rows) {
        for (int k = 0; k < 8; ++k) largest[k] = std::max(largest[k], std::abs(r.values[k]));
    }
    // A surface row holds the classic algorithm's surface accuracy, and a warning names it
    // where it lies more than 2 % from the accurate (here: the exact) values.
    std::string surface_warning;
    for (const std::string& line : lines_of(run.errors()))
        if (line.find("warning: on the surface (") != std::string::npos) surface_warning = line;
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        ReportRow row;
        bool ok = false;
        parse_row(lines[8 + i], row, ok);
        ASSERT_TRUE(ok) << what << lines[8 + i];
        const ExactRow& exact = d.rows[i];
        EXPECT_NEAR(row.Z, exact.Z, 0.005) << what;  // shown to two decimals
        EXPECT_EQ(row.second, i > 0 && d.rows[i - 1].Z == exact.Z && d.rows[i - 1].R == exact.R)
            << what;
        const bool surface = exact.Z == 0.0;
        double off = 0.0;  // beyond the shown value's rounding, in parts of the scale
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(row.values[k], exact.values[k],
                        (surface ? 0.07 : 0.01) * largest[k] + half_unit(row.texts[k]))
                << what << "row " << i + 1 << " (" << lines[8 + i].substr(0, 16) << "), "
                << kResponseNames[k];
            const double beyond = std::abs(row.values[k] - exact.values[k]) - half_unit(row.texts[k]);
            if (largest[k] > 0.0) off = std::max(off, beyond / largest[k]);
        }
        if (!surface) continue;
        const std::string named = "point " + std::to_string(i + 1) + ")";
        if (off > 0.021) { EXPECT_NE(surface_warning.find(named), std::string::npos) << what << run.errors(); }
        if (off < 0.019) { EXPECT_EQ(surface_warning.find(named), std::string::npos) << what << run.errors(); }
    }
}

class ExactSolutions : public testing::TestWithParam<const char*> {};

TEST_P(ExactSolutions, HalfSpaceOfIdenticalLayers) {
    for (const ExactDeck& d : half_space_decks()) check_deck(d, GetParam());
}

TEST_P(ExactSolutions, LayeredStructures) {
    for (const ExactDeck& d : layered_decks()) check_deck(d, GetParam());
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, ExactSolutions,
                         testing::Values(TERLFILE_PROGRAM, TERLFILE_REFERENCE_PROGRAM),
                         [](const auto& p) { return p.index == 0 ? "Fast" : "Reference"; });

}  // namespace

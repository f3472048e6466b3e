// Each panel of terlplot's pictures draws the component it is named after: the curves read
// back from the SVG against the engine's value of that component at the same depths, on a
// structure and at an offset where every component of a unit differs clearly from the others
// (so a panel drawing another one cannot pass). The plan view's --component names pick their
// component the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "responses.hpp"
#include "support/test_files.hpp"
#include "svg_picture.hpp"
#include "terl/engine.hpp"
#include "terlplot_run.hpp"

namespace {

using terl_test::ProgramRun;
using terl_test::SvgLine;
using terl_test::SvgPanel;

using Component = std::function<double(const terl::PointResult&)>;

struct Named {
    const char* title;
    const char* unit_group;  // components that share an axis unit
    Component value;
};

// The tensor panels and what each must show, written out here field by field.
const std::vector<Named>& tensor_components() {
    static const std::vector<Named> list = {
        {"stress xx", "MPa", [](const terl::PointResult& r) { return r.stress.xx; }},
        {"stress yy", "MPa", [](const terl::PointResult& r) { return r.stress.yy; }},
        {"stress zz", "MPa", [](const terl::PointResult& r) { return r.stress.zz; }},
        {"stress xy", "MPa", [](const terl::PointResult& r) { return r.stress.xy; }},
        {"stress xz", "MPa", [](const terl::PointResult& r) { return r.stress.xz; }},
        {"stress yz", "MPa", [](const terl::PointResult& r) { return r.stress.yz; }},
        {"strain xx", "strain", [](const terl::PointResult& r) { return 1e6 * r.strain.xx; }},
        {"strain yy", "strain", [](const terl::PointResult& r) { return 1e6 * r.strain.yy; }},
        {"strain zz", "strain", [](const terl::PointResult& r) { return 1e6 * r.strain.zz; }},
        {"strain xy", "strain", [](const terl::PointResult& r) { return 1e6 * r.strain.xy; }},
        {"strain xz", "strain", [](const terl::PointResult& r) { return 1e6 * r.strain.xz; }},
        {"strain yz", "strain", [](const terl::PointResult& r) { return 1e6 * r.strain.yz; }},
        {"displacement x", "mm", [](const terl::PointResult& r) { return r.displacement.x; }},
        {"displacement y", "mm", [](const terl::PointResult& r) { return r.displacement.y; }},
        {"displacement z", "mm", [](const terl::PointResult& r) { return r.displacement.z; }},
    };
    return list;
}

const std::vector<terl::Layer> kLayers = {{3000, 0.35, 100}, {400, 0.40, 200}, {80, 0.45}};
const double kInterfaces[] = {100.0, 300.0};

// The engine's results at the depths of a curve's vertices, one evaluation per depth, away
// from the interfaces (where a misread depth could fall on the other layer's side).
struct CurveSamples {
    std::vector<double> drawn;                 // value read from the drawing
    std::vector<terl::PointResult> computed;  // the engine at the same point
};

CurveSamples sample_curve(terl::Engine& engine, const std::vector<terl::CircularLoad>& loads, const SvgPanel& p,
                          const SvgLine& curve, double x, double y) {
    CurveSamples s;
    for (const auto& v : curve.points) {
        const double z = p.y.value(v.y);
        if (z < 0.0) continue;
        if (std::any_of(std::begin(kInterfaces), std::end(kInterfaces),
                        [&](double h) { return std::fabs(z - h) < 2.0; }))
            continue;
        s.drawn.push_back(p.x.value(v.x));
        s.computed.push_back(engine.evaluate_in_layer(loads, {x, y, z}, engine.layers_at(z).front()));
    }
    return s;
}

double largest(const std::vector<terl::PointResult>& results, const Component& c) {
    double m = 0.0;
    for (const auto& r : results) m = std::max(m, std::fabs(c(r)));
    return m;
}

double widest_difference(const std::vector<terl::PointResult>& results, const Component& a, const Component& b) {
    double m = 0.0;
    for (const auto& r : results) m = std::max(m, std::fabs(a(r) - b(r)));
    return m;
}

// One load, one offset off the diagonal (tau xz and yz, u x and y, and the normal components
// all differ): the fifteen panels in order, each curve the engine's value of its component.
TEST(TerlplotPanels, CaseProfilePanelsDrawTheirNamedComponents) {
    ProgramRun run;
    terl_test::write_file(run.file("offset.json"),
                          R"({"layers": [{"E": 3000, "nu": 0.35, "thickness": 100},
  {"E": 400, "nu": 0.4, "thickness": 200}, {"E": 80, "nu": 0.45}],
 "loads": [{"x": 0, "y": 0, "radius": 120, "pressure": 0.7}],
 "points": [{"x": 60, "y": 160, "z": 0}, {"x": 60, "y": 160, "z": 150}, {"x": 60, "y": 160, "z": 400}]})");
    ASSERT_EQ(terl_test::run_plot(run, "--case offset.json --profile offset.svg"), 0) << run.errors();
    const std::vector<SvgPanel> panels = terl_test::panels_in(run.file("offset.svg"));
    const auto& named = tensor_components();
    ASSERT_EQ(panels.size(), named.size());

    terl::Engine engine(kLayers);
    const std::vector<terl::CircularLoad> loads = {{0.0, 0.0, 120.0, 0.7}};
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const SvgPanel& p = panels[i];
        ASSERT_EQ(p.title, named[i].title);
        const std::vector<SvgLine> curves = p.curves(200);
        ASSERT_EQ(curves.size(), 1u) << p.title;
        const CurveSamples s = sample_curve(engine, loads, p, curves[0], 60.0, 160.0);
        ASSERT_GE(s.drawn.size(), 150u) << p.title;
        const double scale = largest(s.computed, named[i].value);
        ASSERT_GT(scale, 0.0) << p.title;
        const double tolerance = 0.015 * scale;
        // The fixture separates this component from every other of its unit by far more.
        for (const Named& other : named) {
            if (other.title != named[i].title && std::string(other.unit_group) == named[i].unit_group) {
                ASSERT_GT(widest_difference(s.computed, named[i].value, other.value), 10 * tolerance)
                    << p.title << " and " << other.title << " are too alike to tell apart";
            }
        }
        std::size_t off = 0;
        for (std::size_t k = 0; k < s.drawn.size(); ++k) {
            const double want = named[i].value(s.computed[k]);
            if (std::fabs(s.drawn[k] - want) > tolerance) {
                if (++off <= 3)
                    ADD_FAILURE() << p.title << " at depth " << s.computed[k].point.z << ": drawn " << s.drawn[k]
                                  << ", the engine's " << named[i].title << " is " << want;
            }
        }
        EXPECT_EQ(off, 0u) << p.title << ": points off the engine's values";
    }
}

// A deck whose points lie off the wheel: SigmaR, SigmaT and TaoRZ differ. Each of the eight
// panels against the engine's axisymmetric response of that name at the same depth and
// distance.
TEST(TerlplotPanels, DeckProfilePanelsDrawTheirNamedResponses) {
    ProgramRun run;
    terl_test::write_file(run.file("TERLOMA.in"),
                          "3\n3000 400 80\n0.35 0.40 0.45\n100 200\n50000 0.7\n3\n0 200\n150 200\n400 200\n1\n");
    ASSERT_EQ(terl_test::run_plot(run, "--profile deck.svg"), 0) << run.errors();
    const std::vector<SvgPanel> panels = terl_test::panels_in(run.file("deck.svg"));
    using Value = double (*)(const terl::AxisymmetricResponse&);
    const struct {
        const char* title;
        Value value;
    } named[8] = {
        {"SigmaZ", [](const terl::AxisymmetricResponse& a) { return a.sigma_z; }},
        {"SigmaR", [](const terl::AxisymmetricResponse& a) { return a.sigma_r; }},
        {"SigmaT", [](const terl::AxisymmetricResponse& a) { return a.sigma_t; }},
        {"TaoRZ", [](const terl::AxisymmetricResponse& a) { return a.tau_rz; }},
        {"DispZ", [](const terl::AxisymmetricResponse& a) { return a.disp_z; }},
        {"epZ", [](const terl::AxisymmetricResponse& a) { return 1e6 * a.eps_z; }},
        {"epR", [](const terl::AxisymmetricResponse& a) { return 1e6 * a.eps_r; }},
        {"epT", [](const terl::AxisymmetricResponse& a) { return 1e6 * a.eps_t; }},
    };
    ASSERT_EQ(panels.size(), 8u);

    terl::Engine engine(kLayers);
    const terl::CircularLoad wheel = terl::CircularLoad::from_force(0.0, 0.0, 50000.0, 0.7);
    for (std::size_t i = 0; i < 8; ++i) {
        const SvgPanel& p = panels[i];
        ASSERT_EQ(p.title, named[i].title);
        const std::vector<SvgLine> curves = p.curves(200);
        ASSERT_EQ(curves.size(), 1u) << p.title;
        std::vector<double> depth, drawn, want;
        std::vector<terl::AxisymmetricResponse> all;
        for (const auto& v : curves[0].points) {
            const double z = p.y.value(v.y);
            if (z < 0.0 || std::any_of(std::begin(kInterfaces), std::end(kInterfaces),
                                       [&](double h) { return std::fabs(z - h) < 2.0; }))
                continue;
            all.push_back(engine.axisymmetric(wheel.contact_radius(), wheel.pressure, z, 200.0, engine.layers_at(z).front()));
            depth.push_back(z);
            drawn.push_back(p.x.value(v.x));
            want.push_back(named[i].value(all.back()));
        }
        ASSERT_GE(drawn.size(), 150u) << p.title;
        double scale = 0.0;
        for (double w : want) scale = std::max(scale, std::fabs(w));
        const double tolerance = 0.015 * scale;
        // Within each unit, this response differs clearly from the others.
        const std::vector<std::vector<std::size_t>> same_unit = {{0, 1, 2, 3}, {4}, {5, 6, 7}};
        for (const auto& group : same_unit)
            if (std::find(group.begin(), group.end(), i) != group.end())
                for (std::size_t j : group)
                    if (j != i) {
                        double widest = 0.0;
                        for (std::size_t k = 0; k < all.size(); ++k)
                            widest = std::max(widest, std::fabs(want[k] - named[j].value(all[k])));
                        ASSERT_GT(widest, 10 * tolerance) << p.title << " and " << named[j].title;
                    }
        std::size_t off = 0;
        for (std::size_t k = 0; k < drawn.size(); ++k)
            if (std::fabs(drawn[k] - want[k]) > tolerance && ++off <= 3)
                ADD_FAILURE() << p.title << " at depth " << depth[k] << ": drawn " << drawn[k]
                              << ", the engine's " << want[k];
        EXPECT_EQ(off, 0u) << p.title << ": points off the engine's values";
    }
}

// Every name --component accepts picks the field it names, on a result whose fifteen fields
// all differ.
TEST(TerlplotPanels, PlanComponentNamesPickTheirField) {
    terl::PointResult r;
    r.stress = {1, 2, 3, 4, 5, 6};
    r.strain = {7e-6, 8e-6, 9e-6, 10e-6, 11e-6, 12e-6};
    r.displacement = {13, 14, 15};
    const struct {
        const char* name;
        const char* title;
        double value;
    } cases[] = {
        {"xx", "stress xx", 1},         {"yy", "stress yy", 2},         {"zz", "stress zz", 3},
        {"xy", "stress xy", 4},         {"xz", "stress xz", 5},         {"yz", "stress yz", 6},
        {"stress_xx", "stress xx", 1},  {"stress_yy", "stress yy", 2},  {"stress_zz", "stress zz", 3},
        {"stress_xy", "stress xy", 4},  {"stress_xz", "stress xz", 5},  {"stress_yz", "stress yz", 6},
        {"strain_xx", "strain xx", 7},  {"strain_yy", "strain yy", 8},  {"strain_zz", "strain zz", 9},
        {"strain_xy", "strain xy", 10}, {"strain_xz", "strain xz", 11}, {"strain_yz", "strain yz", 12},
        {"disp_x", "displacement x", 13}, {"disp_y", "displacement y", 14}, {"disp_z", "displacement z", 15},
    };
    for (const auto& c : cases) {
        const Response* response = response_named(c.name);
        ASSERT_NE(response, nullptr) << c.name;
        EXPECT_EQ(response->name, c.title) << c.name;
        EXPECT_NEAR(response->value(r), c.value, 1e-9) << c.name;
    }
    EXPECT_EQ(response_named("zx"), nullptr);
}

}  // namespace

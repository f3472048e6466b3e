// terlplot end to end: what the pictures show, read back from their SVG (panels, curves, axes,
// interface lines, marks, load circles), against closed forms and the engine; and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <tuple>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "support/closed_forms.hpp"
#include "svg_picture.hpp"
#include "terlplot_run.hpp"
#include "terl/engine.hpp"
#include "support/test_files.hpp"

namespace {

using terl_test::file_text;
using terl_test::write_file;

namespace fs = std::filesystem;
using terl_test::panels_in;
using terl_test::ProgramRun;
using terl_test::run_plot;
using terl_test::SvgLine;
using terl_test::SvgPanel;

const std::string kSource = TERL_SOURCE_DIR;

// Lines of the interface colour that cross the whole panel horizontally, as depths.
std::vector<double> interface_lines(const SvgPanel& p) {
    // Matches by look: a stroke of colour #787878 with exactly two vertices, level to within 1e-6,
    // whose width equals the panel's to within one drawing unit. Curves and shorter strokes fail
    // at least one of these tests. The vertex positions are drawing coordinates, so the panel's y
    // axis turns the height into a depth in mm.
    std::vector<double> depths;
    for (const SvgLine& l : p.lines)
        if (l.colour == "#787878" && l.points.size() == 2 && std::fabs(l.points[0].y - l.points[1].y) < 1e-6 &&
            std::fabs(std::fabs(l.points[1].x - l.points[0].x) - (p.right - p.left)) < 1.0)
            depths.push_back(p.y.value(l.points[0].y));
    // Sorted from shallow to deep, so the tests can compare entry by entry with the expected
    // depths whatever order the lines were drawn in.
    std::sort(depths.begin(), depths.end());
    return depths;
}

// Counts the marks of a whole panel, all curves together. A mark is a text element holding just
// the filled-circle character, so a label that merely contains it does not count.
std::size_t marks_in(const SvgPanel& p) {
    return std::size_t(std::count_if(p.texts.begin(), p.texts.end(),
                                     [](const terl_test::SvgText& t) { return t.text == "\u25cf"; }));
}

// A half-space (two identical layers) under one load, points on its axis: the stress zz and
// displacement z curves must follow the closed forms on the axis,
// sigma_zz = -q (1 - z^3 / R^3) and w = (1 + nu) q a / E (a / R + (1 - 2 nu) (R - z) / a),
// R = sqrt(a^2 + z^2), to the resolution of the drawing.
TEST(Terlplot, CaseProfileFollowsHalfSpaceClosedForms) {
    ProgramRun run;
    // Must agree with the JSON below: the closed forms use these numbers while the program reads
    // the file. Both layers have the same E and nu, so the boundary at 150 mm changes no result
    // but must still be drawn.
    const double q = 0.6, a = 120.0, E = 200.0, nu = 0.3;
    write_file(run.file("half.json"), R"({"layers": [{"E": 200, "nu": 0.3, "thickness": 150}, {"E": 200, "nu": 0.3}],
 "loads": [{"x": 0, "y": 0, "radius": 120, "pressure": 0.6}],
 "points": [{"x": 0, "y": 0, "z": 0}, {"x": 0, "y": 0, "z": 300}]})");
    ASSERT_EQ(run_plot(run, "--case half.json --profile half.svg"), 0) << run.errors();
    const auto panels = panels_in(run.file("half.svg"));
    // Fatal on a mismatch, because the loop and the closed-form check below index the panels by
    // position.
    ASSERT_EQ(panels.size(), 15u);
    const char* titles[15] = {"stress xx", "stress yy", "stress zz", "stress xy", "stress xz",
                              "stress yz", "strain xx", "strain yy", "strain zz", "strain xy",
                              "strain xz", "strain yz", "displacement x", "displacement y", "displacement z"};
    for (std::size_t i = 0; i < panels.size(); ++i) {
        EXPECT_EQ(panels[i].title, titles[i]);
        EXPECT_EQ(panels[i].curves(200).size(), 1u) << titles[i];
        // Both points share (0, 0), so they give one curve with two marks, at 0 and 300 mm.
        EXPECT_EQ(marks_in(panels[i]), 2u) << titles[i];
        const auto lines = interface_lines(panels[i]);
        ASSERT_EQ(lines.size(), 1u) << titles[i];
        EXPECT_NEAR(lines[0], 150.0, 1.0) << titles[i];
        EXPECT_NEAR(panels[i].y.value(panels[i].top), 0.0, 1.0) << "depth 0 at the top";
        // Strictly more than 300, so the mark of the deepest point does not sit on the panel's
        // edge.
        EXPECT_GT(panels[i].y.value(panels[i].bottom), 300.0) << "deepest point shown";
    }
    const auto sigma = [&](double z) { return terl_test::half_space_axis(q, a, E, nu, z).sigma_z; };
    const auto w = [&](double z) { return terl_test::half_space_axis(q, a, E, nu, z).u_z; };
    // Each entry holds a panel index, its closed form and the size that sets the tolerance, 1 % of
    // it. For stress zz that is 0.01 * 0.6 = 0.006 MPa. For displacement z the surface value is
    // 1.3 * 0.6 * 120 / 200 * (1 + 0.4) = 0.655 mm, so about 0.0066 mm. std::function gives the
    // two lambdas, which have different types, a common one for the list.
    for (const auto& [index, exact, scale] :
         {std::tuple<std::size_t, std::function<double(double)>, double>{2, sigma, q},
          {14, w, w(0.0)}}) {
        const SvgPanel& p = panels[index];
        const SvgLine curve = p.curves(200).at(0);
        std::size_t checked = 0;
        for (const auto& v : curve.points) {
            // The depth is read from the drawn vertex itself, so the check does not depend on
            // which depths the program chose to sample.
            const double z = p.y.value(v.y);
            EXPECT_NEAR(p.x.value(v.x), exact(z), 0.01 * scale) << p.title << " at depth " << z;
            ++checked;
        }
        // Guards against an empty or coarse curve passing because hardly any vertex was compared.
        EXPECT_GE(checked, 200u);
    }
}

// The five-layer deck: eight panels in the classic order, two curves (R = 0 and 155 mm), the
// interfaces at 40, 120, 320 and 620 mm, each deck row marked, axis ranges holding the extremes
// the engine computes, and the jump of SigmaR at 120 mm on the axis drawn at one depth.
TEST(Terlplot, DeckProfilePanelsCurvesInterfacesAndRanges) {
    ProgramRun run;
    // With neither --case nor --deck given, the run takes the TERLOMA.in of its own folder.
    fs::copy_file(kSource + "/examples/five-layer/TERLOMA.in", run.file("TERLOMA.in"));
    ASSERT_EQ(run_plot(run, "--profile five.svg"), 0) << run.errors();
    const auto panels = panels_in(run.file("five.svg"));
    ASSERT_EQ(panels.size(), 8u);

    // Modulus, Poisson's ratio and thickness of each layer, the bottom one without a thickness.
    // They repeat the deck, and the thicknesses add up to the interface depths expected below: 40,
    // 40 + 80 = 120, 320 and 620 mm.
    terl::Engine engine({{5000, 0.35, 40}, {4000, 0.35, 80}, {500, 0.35, 200}, {150, 0.40, 300}, {50, 0.45}});
    const std::vector<terl::CircularLoad> load = {terl::CircularLoad::from_force(0, 0, 40000, 0.8)};
    std::vector<terl::Point> points;
    // 501 depths on each of the two verticals, every 2 mm from 0 to 1000 mm, to find the extremes
    // that the axes must hold.
    for (double x : {0.0, 155.0})
        for (int k = 0; k <= 500; ++k) points.push_back({x, 0.0, 2.0 * k});
    const auto results = engine.evaluate(load, points);
    using Value = double (*)(const terl::PointResult&);
    // In panel order. All points lie on y = 0 with the load at the origin, so xx is the radial
    // component, yy the tangential one and xz the shear in the radial plane. Strains are scaled by
    // 1e6 to match the units of the panels.
    const std::pair<const char*, Value> responses[8] = {
        {"SigmaZ", [](const terl::PointResult& r) { return r.stress.zz; }},
        {"SigmaR", [](const terl::PointResult& r) { return r.stress.xx; }},
        {"SigmaT", [](const terl::PointResult& r) { return r.stress.yy; }},
        {"TaoRZ", [](const terl::PointResult& r) { return r.stress.xz; }},
        {"DispZ", [](const terl::PointResult& r) { return r.displacement.z; }},
        {"epZ", [](const terl::PointResult& r) { return 1e6 * r.strain.zz; }},
        {"epR", [](const terl::PointResult& r) { return 1e6 * r.strain.xx; }},
        {"epT", [](const terl::PointResult& r) { return 1e6 * r.strain.yy; }},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        const SvgPanel& p = panels[i];
        EXPECT_EQ(p.title, responses[i].first);
        EXPECT_EQ(p.curves(200).size(), 2u) << p.title;
        EXPECT_EQ(marks_in(p), 12u) << p.title;  // 7 points, 5 of them on an interface
        const auto lines = interface_lines(p);
        ASSERT_EQ(lines.size(), 4u) << p.title;
        const double expected[4] = {40, 120, 320, 620};
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(lines[std::size_t(k)], expected[k], 1.0) << p.title;
        // Taking the smaller and larger end allows for an axis that runs from right to left.
        const double lo = std::min(p.x.value(p.left), p.x.value(p.right));
        const double hi = std::max(p.x.value(p.left), p.x.value(p.right));
        double min = 1e300, max = -1e300;
        for (const auto& r : results) {
            min = std::min(min, responses[i].second(r));
            max = std::max(max, responses[i].second(r));
        }
        EXPECT_LE(lo, min) << p.title;
        EXPECT_GE(hi, max) << p.title;
        // Bounds the axis from the other side: if the responses span 2 units, the axis must span
        // less than 3. Without it, a huge range that flattens the curves would pass the two checks
        // above.
        EXPECT_LT(hi - lo, 1.5 * (max - min)) << p.title << ": range no wider than needed";
    }

    // SigmaR on the axis at 120 mm: bottom of layer 2, then top of layer 3, at the same depth.
    const double above = engine.evaluate_in_layer(load, {0, 0, 120}, 2).stress.xx;
    // A depth of 120 mm belongs to both layers, so the layer number picks the side of the
    // interface whose stress is returned.
    const double below = engine.evaluate_in_layer(load, {0, 0, 120}, 3).stress.xx;
    // Makes sure the two values lie far apart compared with the 0.02 MPa used for matching below;
    // otherwise a short piece of ordinary curve could pass for the jump.
    ASSERT_GT(std::fabs(above - below), 0.5);
    const SvgPanel& sr = panels[1];
    bool jump = false;
    for (const SvgLine& c : sr.curves(200))
        for (std::size_t k = 0; k + 1 < c.points.size(); ++k) {
            // Two successive vertices at the same height, the first with layer 2's stress and the
            // second with layer 3's. The order counts, since the curve is followed downwards. A
            // slanted join between the two values would fail the height test.
            const auto &u = c.points[k], &v = c.points[k + 1];
            if (std::fabs(u.y - v.y) < 1e-6 && std::fabs(sr.y.value(u.y) - 120.0) < 1.0 &&
                std::fabs(sr.x.value(u.x) - above) < 0.02 && std::fabs(sr.x.value(v.x) - below) < 0.02)
                jump = true;
        }
    EXPECT_TRUE(jump) << "SigmaR jumps from " << above << " to " << below << " MPa at 120 mm";
}

// Four wheels of a dual tandem: three curves (one per (x, y)) in each of the 15 panels, and a
// plan whose window holds every load circle, drawn where the loads are.
TEST(Terlplot, MultiWheelProfileAndPlan) {
    ProgramRun run;
    // One run writes both pictures. The case path is quoted so that a source folder with a space
    // in its name stays one argument.
    ASSERT_EQ(run_plot(run, "--case '" + kSource + "/examples/cases/dual-tandem.json' --profile t.svg "
                            "--plan plan.svg --depth 100 --component zz --grid 21"),
              0)
        << run.errors();
    const auto profile = panels_in(run.file("t.svg"));
    ASSERT_EQ(profile.size(), 15u);
    for (const SvgPanel& p : profile) EXPECT_EQ(p.curves(200).size(), 3u) << p.title;

    const auto picture = terl_test::read_svg(file_text(run.file("plan.svg")));
    const auto panels = terl_test::panels_of(picture);
    ASSERT_EQ(panels.size(), 1u);  // the plane; the colour bar has no x axis
    const SvgPanel& plane = panels[0];
    struct Circle {
        double x, y, r;
    };
    std::vector<Circle> circles;
    for (const SvgLine& l : picture.lines) {
        // Load circles are recognised as black lines of at least 50 vertices, which passes over
        // short black strokes.
        if (l.colour != "#000000" || l.points.size() < 50) continue;
        // Vertices are converted to mm before averaging, so the result does not depend on the
        // drawing scale of either axis. Their mean gives the centre, and their mean distance from
        // it gives the radius.
        double sx = 0, sy = 0;
        for (const auto& v : l.points) {
            sx += plane.x.value(v.x);
            sy += plane.y.value(v.y);
        }
        const double cx = sx / double(l.points.size()), cy = sy / double(l.points.size());
        double r = 0;
        for (const auto& v : l.points) r += std::hypot(plane.x.value(v.x) - cx, plane.y.value(v.y) - cy);
        circles.push_back({cx, cy, r / double(l.points.size())});
    }
    // The contact radius follows from force = pressure * pi * r^2: sqrt(40000 / (pi * 0.8)) =
    // 126.16 mm.
    const double radius = std::sqrt(40000 / (std::numbers::pi * 0.8));
    const Circle loads[4] = {{0, 0, radius}, {310, 0, radius}, {0, 1350, radius}, {310, 1350, radius}};
    // The exact count rules out surplus circles; the search below only shows that each load has
    // one.
    ASSERT_EQ(circles.size(), 4u);
    for (const Circle& load : loads) {
        // Matched by position and radius within 2 mm, as the drawing order of the circles is not
        // fixed here.
        const bool found = std::any_of(circles.begin(), circles.end(), [&](const Circle& c) {
            return std::hypot(c.x - load.x, c.y - load.y) < 2.0 && std::fabs(c.r - load.r) < 2.0;
        });
        EXPECT_TRUE(found) << "load at " << load.x << ", " << load.y;
        // The whole circle must lie inside the window, not just its centre: for the wheel at (310,
        // 1350) the right edge must exceed 436.16 mm and the top 1476.16 mm. Here y grows upwards,
        // unlike the depth axis of a profile.
        EXPECT_LT(plane.x.value(plane.left), load.x - load.r);
        EXPECT_GT(plane.x.value(plane.right), load.x + load.r);
        EXPECT_LT(plane.y.value(plane.bottom), load.y - load.r);
        EXPECT_GT(plane.y.value(plane.top), load.y + load.r);
    }
}

// One failing command line and what it must give. In the table below, status 2 goes with bad
// paths, option values such as a nan tolerance, and unreadable or malformed input, while 3 goes
// with well-formed requests that cannot be computed, such as a negative depth or nu = 0.7.
struct ErrorCase {
    const char* name;
    const char* arguments;
    int status;
    const char* message;  // part of the one line on standard error
};

// Bad output paths name the path and leave nothing behind; bad input stops before drawing.
TEST(Terlplot, Errors) {
    // Rows without --case or --deck run on the valid deck copied into each folder, so their only
    // fault is in the arguments.
    const ErrorCase cases[] = {
        {"folder is a file", "--profile plain.txt/p.svg", 2, "cannot write the picture \"plain.txt/p.svg\""},
        {"no such folder", "--profile missing/p.svg", 2, "cannot write the picture \"missing/p.svg\""},
        {"unknown type", "--profile p.jpg", 2, "\"p.jpg\": its name must end in .svg, .png or .pdf"},
        {"folder as picture", "--profile sub", 2, "cannot write the picture \"sub\""},
        {"nothing to draw", "", 2, "nothing to draw"},
        {"plan without depth", "--plan p.svg", 2, "--depth"},
        {"unknown component", "--plan p.svg --depth 50 --component zzz", 3, "--component zzz is not one of"},
        {"negative depth", "--plan p.svg --depth -5", 3, "--depth -5 is outside Z >= 0 mm"},
        {"layer not at depth", "--plan p.svg --depth 50 --layer 3", 3, "--layer 3 does not hold depth 50 mm"},
        {"layer 0", "--plan p.svg --depth 50 --layer 0", 3, "--layer 0 is not a layer: layers count from 1"},
        // The second point lies deep enough for its own depth but its curve reaches the surface.
        {"sampled depth too far", "--case far.json --profile p.svg", 3,
         "terlplot: --profile: the curve through points[1] (x = 1e+05, y = 0 mm) at depth 0 mm lies too far from "
         "the centre of the load (1e+05 mm) for the integration in the top layer, 1 mm thick: at most "},
        {"plane too thin for the load", "--case thin.json --plan p.svg --depth 0.005 --grid 11", 3,
         "terlplot: --plan --depth 0.005: the plane's point at x = -450, y = -450 mm cannot be integrated in the "
         "top layer, 0.01 mm thick: the radius of the load (150 mm) is too large"},
        {"no deck", "--deck none.in --profile p.svg", 2, "file \"none.in\""},
        {"malformed case", "--case bad.json --profile p.svg", 2, "malformed JSON at line 1, column"},
        {"bad case value", "--case nu.json --profile p.svg", 3, "layers[0].nu = 0.7 is outside -1 < nu <= 0.5"},
        {"folder as case", "--case sub --profile p.svg", 2, "terlplot: cannot read file \"sub\": it is a folder"},
        {"plane beyond any window", "--plan p.svg --depth 1e308 --grid 11", 3,
         "terlplot: --depth 1e+308 mm is too deep for a plan"},
        {"tolerance nan", "--profile p.svg --tolerance nan", 2, "terlplot: --tolerance: not a finite number: nan"},
        {"threads beyond any machine", "--profile p.svg --threads 100000", 2, "terlplot: --threads"},
    };
    for (const ErrorCase& c : cases) {
        // A fresh folder for each row, so that nothing one run does can affect the next.
        ProgramRun run;
        fs::copy_file(kSource + "/examples/three-layer-dual/TERLOMA.in", run.file("TERLOMA.in"));
        write_file(run.file("plain.txt"), "x");
        fs::create_directory(run.file("sub"));
        write_file(run.file("bad.json"), "{\"layers\": [,]}");
        write_file(run.file("nu.json"), R"({"layers": [{"E": 100, "nu": 0.7}], "loads": [{"x": 0, "y": 0, "radius": 100, "pressure": 0.5}], "points": [{"x": 0, "y": 0, "z": 10}]})");
        write_file(run.file("far.json"), R"({"layers": [{"E": 3000, "nu": 0.35, "thickness": 1}, {"E": 50, "nu": 0.4}],
 "loads": [{"x": 0, "y": 0, "radius": 100, "pressure": 0.7}], "points": [{"x": 0, "y": 0, "z": 0}, {"x": 1e5, "y": 0, "z": 1e6}]})");
        // The plane at 0.005 mm lies inside the 0.01 mm top layer, where a load radius of 150 mm
        // is 15000 times the thickness.
        write_file(run.file("thin.json"), R"({"layers": [{"E": 3000, "nu": 0.35, "thickness": 0.01}, {"E": 50, "nu": 0.4}],
 "loads": [{"x": 0, "y": 0, "radius": 150, "pressure": 0.7}], "points": [{"x": 0, "y": 0, "z": 100}]})");
        // A picture already stands under the name most rows write to, so the test also shows that
        // a failed run does not truncate or replace it.
        write_file(run.file("p.svg"), "old picture");
        // Counted after all the inputs are in place, so a later difference comes from the run.
        const auto before = std::distance(fs::directory_iterator(run.run_dir()), fs::directory_iterator());
        EXPECT_EQ(run_plot(run, c.arguments), c.status) << c.name << ": " << run.errors();
        const std::string errors = run.errors();
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // "starts with" test. With the single newline required below, the message is one line
        // carrying the program's name.
        EXPECT_EQ(errors.rfind("terlplot: ", 0), 0u) << c.name << ": " << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.name << ": " << errors;
        EXPECT_EQ(file_text(run.file("p.svg")), "old picture") << c.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(run.run_dir()), fs::directory_iterator()), before)
            << c.name << ": a file was left behind";
    }
}

// A bad deck gets terlfile's own message (and status), with terlplot's name in front.
TEST(Terlplot, DeckErrorsAsTerlfile) {
    // Each deck has one fault, in this order: a ratio of 0.7, a depth of -5, an end before the
    // wheel load, and 7 layers.
    const char* decks[] = {
        "3\n3000 300 50\n0.35 0.7 0.40\n100 250\n40000 0.8\n1\n100 0\n1\n",   // Poisson's ratio
        "3\n3000 300 50\n0.35 0.35 0.40\n100 250\n40000 0.8\n1\n-5 0\n1\n",   // depth
        "3\n3000 300 50\n0.35 0.35 0.40\n100 250\n",                          // end of file
        "7\n",                                                                // layers
    };
    for (const char* deck : decks) {
        ProgramRun run;
        write_file(run.file("TERLOMA.in"), deck);
        // Put beside the deck so that a missing quadrature table is not what either program
        // complains about.
        fs::copy_file(kSource + "/examples/gauss.qua", run.file("gauss.qua"));
        const int status = run_plot(run, "--profile p.svg");
        // Taken before the second run in the same folder, which has error output of its own.
        const std::string plot_errors = run.errors();
        EXPECT_EQ(run_plot(run, "", TERLFILE_PROGRAM), status) << deck;
        const std::string file_errors = run.errors();
        // From the last line bearing the program's name, so anything printed before the error is
        // left out. If the name is missing, rfind returns npos and substr throws, which fails the
        // test.
        const std::string plot_last = plot_errors.substr(plot_errors.rfind("terlplot: "));
        const std::string file_last = file_errors.substr(file_errors.rfind("terlfile: "));
        // Both prefixes, "terlplot: " and "terlfile: ", are 10 characters long, so what remains is
        // the message alone.
        EXPECT_EQ(plot_last.substr(10), file_last.substr(10)) << deck;
        EXPECT_FALSE(fs::exists(run.file("p.svg")));
    }
}

TEST(Terlplot, HelpVersionAndFormats) {
    ProgramRun run;
    EXPECT_EQ(run_plot(run, "--help"), 0);
    for (const char* option : {"--profile", "--plan", "--depth", "--component", "--case", "--deck", "--version"})
        EXPECT_NE(run.console().find(option), std::string::npos) << option;
    EXPECT_EQ(run_plot(run, "--version"), 0);
    // The version macro is a string literal joined to its neighbours at compile time. The " ("
    // after it makes the match exact: a longer version that merely begins the same way would fail.
    EXPECT_EQ(run.console().rfind("terlplot " TERL_PROJECT_VERSION " (", 0), 0u) << run.console();
    // PNG and PDF come out whole, with their formats' signatures.
    fs::copy_file(kSource + "/examples/single-wheel/TERLOMA.in", run.file("TERLOMA.in"));
    // Each file name's ending selects its format, so one run covers both.
    ASSERT_EQ(run_plot(run, "--profile p.png --plan q.pdf --depth 150 --layer 2 --component strain_xx --grid 31"), 0)
        << run.errors();
    // A PNG file starts with a non-ASCII byte, and the letters follow from offset 1. A PDF has its
    // marker at offset 0.
    EXPECT_EQ(file_text(run.file("p.png")).substr(1, 3), "PNG");
    EXPECT_EQ(file_text(run.file("q.pdf")).substr(0, 5), "%PDF-");
}

}  // namespace

#include "plan_picture.hpp"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "error_stop.hpp"
#include "picture_file.hpp"
#include "plot_style.hpp"

using namespace terl::classic;

namespace {

constexpr int kLevels = 21;  // colour boundaries, so 20 bands

// Colour map 1 for the bands: blue through white to red when the values change sign (white at
// zero), else light to dark blue for compression and light to dark red for tension.
void use_band_colours(double lo, double hi, double& band_lo, double& band_hi) {
    band_lo = lo;
    band_hi = hi;
    if (lo < 0.0 && hi > 0.0) {
        const double m = std::max(-lo, hi);
        band_lo = -m;
        band_hi = m;
        PLFLT pos[3] = {0.0, 0.5, 1.0};
        PLFLT r[3] = {0.02, 1.0, 0.70};
        PLFLT g[3] = {0.19, 1.0, 0.05};
        PLFLT b[3] = {0.45, 1.0, 0.10};
        plscmap1l(1, 3, pos, r, g, b, nullptr);
    } else if (hi <= 0.0) {
        PLFLT pos[2] = {0.0, 1.0};
        PLFLT r[2] = {0.02, 0.94};
        PLFLT g[2] = {0.19, 0.96};
        PLFLT b[2] = {0.45, 1.0};
        plscmap1l(1, 2, pos, r, g, b, nullptr);
    } else {
        PLFLT pos[2] = {0.0, 1.0};
        PLFLT r[2] = {1.0, 0.70};
        PLFLT g[2] = {0.96, 0.05};
        PLFLT b[2] = {0.94, 0.10};
        plscmap1l(1, 2, pos, r, g, b, nullptr);
    }
}

}  // namespace

PlanGrid plan_grid(const std::vector<terl::CircularLoad>& loads, double depth, std::size_t cells) {
    double x0 = loads[0].x, x1 = x0, y0 = loads[0].y, y1 = y0, radius = 0.0;
    for (const terl::CircularLoad& l : loads) {
        x0 = std::min(x0, l.x - l.radius);
        x1 = std::max(x1, l.x + l.radius);
        y0 = std::min(y0, l.y - l.radius);
        y1 = std::max(y1, l.y + l.radius);
        radius = std::max(radius, l.radius);
    }
    const double margin = std::max(2.0 * radius, depth);
    PlanGrid g{x0 - margin, x1 + margin, y0 - margin, y1 + margin, 0, 0};
    const double step = std::max(g.x1 - g.x0, g.y1 - g.y0) / double(cells - 1);
    // The window spans the depth on each side: near the largest double it has no finite width.
    if (!std::isfinite(g.x0) || !std::isfinite(g.x1) || !std::isfinite(g.y0) || !std::isfinite(g.y1) ||
        !std::isfinite(step) || !(step > 0.0))
        error_stop("--depth " + terl::number_text(depth) + " mm is too deep for a plan: its window, the depth on "
                   "each side of the loads, has no finite width",
                   StopStatus::BadInput);
    g.nx = std::size_t(std::ceil((g.x1 - g.x0) / step)) + 1;
    g.ny = std::size_t(std::ceil((g.y1 - g.y0) / step)) + 1;
    // Square cells: widen the shorter side symmetrically to a whole number of steps.
    const double wx = step * double(g.nx - 1) - (g.x1 - g.x0);
    const double wy = step * double(g.ny - 1) - (g.y1 - g.y0);
    g.x0 -= wx / 2;
    g.x1 += wx / 2;
    g.y0 -= wy / 2;
    g.y1 += wy / 2;
    return g;
}

std::vector<double> sample_plan(terl::Engine& engine, const PlotProblem& problem,
                                const PlanGrid& grid, double z, int layer,
                                const Response& response,
                                const terl::ProgressCallback& progress) {
    std::vector<terl::Point> points;
    for (std::size_t i = 0; i < grid.nx; ++i)
        for (std::size_t j = 0; j < grid.ny; ++j)
            points.push_back({grid.x0 + (grid.x1 - grid.x0) * double(i) / double(grid.nx - 1),
                              grid.y0 + (grid.y1 - grid.y0) * double(j) / double(grid.ny - 1), z});
    std::vector<double> values;
    // On an interface the engine answers in both layers; keep the chosen one.
    // A grid point: named by where the window, which the loads and the depth set, reaches.
    const std::vector<terl::PointResult> results = evaluate_named(
        engine, problem, points,
        [&](std::size_t k) {
            return "--plan --depth " + terl::number_text(z) + ": the plane's point at x = " +
                   terl::number_text(points[k].x) + ", y = " + terl::number_text(points[k].y) + " mm";
        },
        progress);
    for (const terl::PointResult& r : results)
        if (r.layer == layer) values.push_back(response.value(r));
    return values;
}

void draw_plan_picture(const std::string& file, const PlotProblem& problem, const PlanGrid& grid,
                       const std::vector<double>& values, double z, int layer,
                       const Response& response) {
    const auto [lo_it, hi_it] = std::minmax_element(values.begin(), values.end());
    double lo = *lo_it;
    double hi = *hi_it;
    if (hi - lo <= 1e-9 * std::max(std::fabs(lo), std::fabs(hi)) || hi == lo) {
        const double half = std::max(0.05 * std::fabs(hi), 1e-3);
        lo -= half;
        hi += half;
    }

    // Page: the plane to scale, a colour bar on its right.
    // The plane to scale, its longer side 900 page units.
    const double aspect = (grid.y1 - grid.y0) / (grid.x1 - grid.x0);
    const double plane_width = aspect > 1.0 ? 900.0 / aspect : 900.0;
    const double plane_height = plane_width * aspect;
    const double width = std::max(plane_width + 330.0, 1150.0);  // room for the title
    const double height = std::max(plane_height, 400.0) + 215.0;

    PictureFile picture(file);
    begin_plot(picture, int(width), int(height));
    use_palette();
    set_text_page(width, height);
    pladv(0);
    plfont(1);
    double band_lo = 0.0, band_hi = 0.0;
    use_band_colours(lo, hi, band_lo, band_hi);
    // Bands are equal steps of the shown range; the colour bar labels the same range.
    std::vector<PLFLT> levels(kLevels);
    for (int k = 0; k < kLevels; ++k) levels[std::size_t(k)] = lo + (hi - lo) * k / (kLevels - 1);

    const auto vp = [&](double left, double right, double top, double bottom) {
        plvpor(left / width, right / width, 1 - bottom / height, 1 - top / height);
    };

    vp(0, width, 0, 105);
    plwind(0.0, 1.0, 0.0, 1.0);
    plcol0(kInk);
    text_size(1.1);
    plptex(0.5, 0.78, 1.0, 0.0, 0.5, problem.title.c_str());
    text_size(0.9);
    plptex(0.5, 0.52, 1.0, 0.0, 0.5, problem.source.c_str());
    text_size(1.1);
    const std::string what = response.name + " (" + response.unit + ") at depth " + label_number(z, 6) +
                             " mm, layer " + std::to_string(layer);
    plptex(0.5, 0.22, 1.0, 0.0, 0.5, what.c_str());

    vp(90, 90 + plane_width, 115, 115 + plane_height);
    plwind(grid.x0, grid.x1, grid.y0, grid.y1);
    std::vector<PLFLT> column_data(values.begin(), values.end());
    std::vector<const PLFLT*> columns;
    for (std::size_t i = 0; i < grid.nx; ++i) columns.push_back(column_data.data() + i * grid.ny);
    // Scale colour map 1 so that the bands' colours follow the symmetric range around zero.
    const PLFLT cmin = (lo - band_lo) / (band_hi - band_lo);
    const PLFLT cmax = (hi - band_lo) / (band_hi - band_lo);
    plscmap1_range(cmin, cmax);
    plshades(columns.data(), PLINT(grid.nx), PLINT(grid.ny), nullptr, grid.x0, grid.x1, grid.y0,
             grid.y1, levels.data(), kLevels, 1.0, kInterface, 0.5, plfill, true, nullptr, nullptr);
    plcol0(kInk);
    plwidth(2.0);
    for (const terl::CircularLoad& l : problem.loads) {
        plarc(l.x, l.y, l.radius, l.radius, 0.0, 360.0, 0.0, false);
        const double cx[2] = {l.x - 0.15 * l.radius, l.x + 0.15 * l.radius};
        const double cy[2] = {l.y, l.y};
        plline(2, cx, cy);
        const double vx[2] = {l.x, l.x};
        const double vy[2] = {l.y - 0.15 * l.radius, l.y + 0.15 * l.radius};
        plline(2, vx, vy);
    }
    plwidth(1.0);
    text_size(0.9);
    plbox("bcnst", 0.0, 0, "bcnstv", 0.0, 0);
    frame(grid.x0, grid.x1, grid.y0, grid.y1);
    plmtex("b", 3.0, 0.5, 0.5, "x (mm)");
    plmtex("l", 4.5, 0.5, 0.5, "y (mm)");

    // Colour bar: the same bands on a strip, values on its right.
    vp(90 + plane_width + 60, 90 + plane_width + 95, 115, 115 + std::max(plane_height, 400.0));
    plwind(0.0, 1.0, lo, hi);
    const PLFLT strip[2][2] = {{lo, hi}, {lo, hi}};
    const PLFLT* strip_columns[2] = {strip[0], strip[1]};
    plshades(strip_columns, 2, 2, nullptr, 0.0, 1.0, lo, hi, levels.data(), kLevels, 1.0, 0, 0.0,
             plfill, true, nullptr, nullptr);
    plcol0(kInk);
    plbox("bc", 0.0, 0, "bcmstv", 0.0, 0);
    frame(0.0, 1.0, lo, hi);
    plmtex("r", 5.5, 0.5, 0.5, (response.name + " (" + response.unit + ")").c_str());
    end_plot();
    picture.commit();
}

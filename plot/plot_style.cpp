#include "plot_style.hpp"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

void use_palette() {
    plscmap0n(16);
    plscol0(0, 255, 255, 255);
    plscol0(kInk, 0, 0, 0);
    plscol0(kInterface, 120, 120, 120);
    // Okabe and Ito's eight colours, black replaced by a dark grey-blue.
    const int rgb[kCurveColours][3] = {{0, 114, 178}, {213, 94, 0},  {0, 158, 115}, {204, 121, 167},
                                       {230, 159, 0}, {86, 180, 233}, {60, 60, 100}, {240, 228, 66}};
    for (int i = 0; i < kCurveColours; ++i) plscol0(kFirstCurve + i, rgb[i][0], rgb[i][1], rgb[i][2]);
}

int curve_colour(int i) { return kFirstCurve + i % kCurveColours; }

std::string label_number(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

namespace {
double g_text_base = 0.55;
}

void set_text_page(double page_width, double page_height) {
    g_text_base = 0.55 * 1000.0 / std::min(page_width, page_height);
    // Plain decimals on the axes: no separate "x10^n" label beside them.
    plsxax(7, 0);
    plsyax(7, 0);
}

void text_size(double scale) { plschr(0.0, g_text_base * scale); }

double text_scale(double scale) { return g_text_base * scale; }

double text_height_in_y() {
    PLFLT def = 0.0, height = 0.0;
    plgchr(&def, &height);  // mm
    PLFLT x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    plgspa(&x0, &x1, &y0, &y1);  // subpage, mm
    PLFLT v0 = 0.0, v1 = 0.0, w0 = 0.0, w1 = 0.0;
    plgvpd(&v0, &v1, &w0, &w1);  // viewport, normalised
    PLFLT a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    plgvpw(&a, &b, &c, &d);  // window
    const double viewport_mm = (w1 - w0) * (y1 - y0);
    return height * std::fabs(d - c) / viewport_mm;
}

double tick_step(double range, int ticks) {
    const double raw = range / ticks;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= raw) return m * decade;
    return 10.0 * decade;
}

void frame(double x0, double x1, double y0, double y1) {
    // A hair inside the window: an edge exactly on the clipping boundary is sometimes cut away
    // by rounding to device units.
    const double dx = 2e-4 * (x1 - x0);
    const double dy = 2e-4 * (y1 - y0);
    x0 += dx;
    x1 -= dx;
    y0 += dy;
    y1 -= dy;
    const PLFLT x[5] = {x0, x1, x1, x0, x0};
    const PLFLT y[5] = {y0, y0, y1, y1, y0};
    plline(5, x, y);
}

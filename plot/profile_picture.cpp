/*
 * Draws depth profiles on one page: a panel for each response with every curve in it, layer labels
 * at the end of each row and a legend at the foot. The page size follows from the number of
 * responses, and each block is placed in page units. PLplot keeps the current viewport, window,
 * colour, pen width and text size as shared state, so the caller sets a viewport before each
 * helper, and the helpers set what else they need before drawing. Curves and legend entries match
 * because both take their colour from the curve's index.
 */
#include "profile_picture.hpp"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "picture_file.hpp"
#include "plot_style.hpp"

using namespace terl::classic;

namespace {

// Page layout in page units (points for SVG and PDF, pixels for PNG).
constexpr double kCellWidth = 330;    // one panel with its tick labels
constexpr double kCellHeight = 420;   // one panel with its title and axis label
constexpr double kTitleHeight = 70;
constexpr double kLegendHeight = 80;
constexpr double kLabelWidth = 220;   // the layer labels right of each row
constexpr double kLeftMargin = 40;

// Holds the page size that the layout's page units are divided by; it must equal the size given to
// begin_plot up to the cut to whole units.
struct Page {
    double width;
    double height;
    // Viewport in PLplot's normalised page coordinates from page units (y downward).
    void viewport(double left, double right, double top, double bottom) const {
        // PLplot measures y upward from the bottom, so top and bottom swap: on a page 1000 high,
        // 100 to 400 from the top becomes 0.6 to 0.9.
        plvpor(left / width, right / width, 1 - bottom / height, 1 - top / height);
    }
};

// A deck's points all lie at y = 0, so R alone tells its curves apart.
std::string curve_name(const PlotProblem& problem, const ProfileCurve& c) {
    if (problem.classic) return "R = " + label_number(c.x, 6) + " mm";
    return "x = " + label_number(c.x, 6) + ", y = " + label_number(c.y, 6) + " mm";
}

// Range of one response over every curve, padded; never empty.
void value_range(const Response& response, const std::vector<ProfileCurve>& curves, double& lo,
                 double& hi) {
    // Starting from an inverted infinite range lets the first value set both ends. The marks count
    // as well as the samples, so that no mark falls outside the panel.
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (const ProfileCurve& c : curves) {
        for (const auto* list : {&c.samples, &c.marks})
            for (const terl::PointResult& r : *list) {
                lo = std::min(lo, response.value(r));
                hi = std::max(hi, response.value(r));
            }
    }
    // The range is judged against the largest magnitude. The separate 1e-12 test catches rounding
    // noise around zero, whose spread is as large as its size and would otherwise fill the panel.
    const double size = std::max(std::fabs(lo), std::fabs(hi));
    if (hi - lo <= 1e-6 * size || size < 1e-12) {
        // A response that is (nearly) constant, often zero on a plane of symmetry.
        const double half = std::max(0.05 * size, 1e-3);
        // A constant 2 is shown from 1.9 to 2.1, a constant 0 from -0.001 to 0.001.
        lo -= half;
        hi += half;
        return;
    }
    // Keeps the curves off the frame: 0 to 10 becomes -0.6 to 10.6.
    const double pad = 0.06 * (hi - lo);
    lo -= pad;
    hi += pad;
}

// Draws into the viewport the caller has set. Interfaces come first and curves last, so that the
// grey lines and the frame do not cover the curves.
void draw_panel(const Response& response, const std::vector<ProfileCurve>& curves,
                const std::vector<double>& interfaces, double bottom, bool depth_label) {
    double lo = 0.0;
    double hi = 0.0;
    value_range(response, curves, lo, hi);
    plwind(lo, hi, bottom, 0.0);  // depth downward

    plcol0(kInterface);
    plwidth(1.0);
    for (double z : interfaces) {
        const double x[2] = {lo, hi};
        const double y[2] = {z, z};
        plline(2, x, y);
    }
    plcol0(kInk);
    text_size(0.9);
    // At most five major intervals an axis: a range of 12 needs steps of at least 2.4 and gets 5,
    // a depth of 1000 gets 200.
    plbox("bcnst", tick_step(hi - lo, 5), 0, "bcnstv", tick_step(bottom, 5), 0);
    frame(lo, hi, bottom, 0.0);
    text_size(1.15);
    plmtex("t", 1.0, 0.5, 0.5, response.name.c_str());
    text_size(0.95);
    plmtex("b", 3.0, 0.5, 0.5, (response.name + " (" + response.unit + ")").c_str());
    if (depth_label) plmtex("l", 4.2, 0.5, 0.5, "depth (mm)");

    // The samples are joined in the order given, so they must already be sorted along the depth.
    // The same two vectors are then refilled with the marks, which are drawn as separate dots in
    // the curve's colour.
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const ProfileCurve& c = curves[i];
        std::vector<double> x;
        std::vector<double> y;
        for (const terl::PointResult& r : c.samples) {
            x.push_back(response.value(r));
            y.push_back(r.point.z);
        }
        plcol0(curve_colour(int(i)));
        plwidth(2.0);
        plline(int(x.size()), x.data(), y.data());
        plwidth(1.0);
        x.clear();
        y.clear();
        for (const terl::PointResult& r : c.marks) {
            x.push_back(response.value(r));
            y.push_back(r.point.z);
        }
        text_size(0.75);
        if (!x.empty()) plstring(int(x.size()), x.data(), y.data(), "●");
    }
}

// The layers beside a row of panels, on the panels' depth scale: each interface continued as a
// line, each layer's modulus and thickness written above its bottom face.
void draw_layer_labels(const PlotProblem& problem, const std::vector<double>& interfaces,
                       double bottom, double top) {
    plwind(0.0, 1.0, bottom, top);
    text_size(0.8);
    // The text height depends on both the window and the current text size, so it is read after
    // both are set. Depth grows downward, so subtracting the lift puts a label above a line and
    // adding it puts it below.
    const double lift = 0.8 * text_height_in_y();
    for (std::size_t i = 0; i < problem.layers.size(); ++i) {
        const terl::Layer& l = problem.layers[i];
        const bool last = i + 1 == problem.layers.size();
        const std::string n = std::to_string(i + 1);
        std::string text = std::string("E") + n + " " + label_number(l.E, 6) + " MPa";
        if (!last) text += std::string(", h") + n + " " + label_number(l.thickness, 6) + " mm";
        plcol0(kInterface);
        if (last) {
            // The bottom layer has no bottom face: its label sits under its top face.
            const double face = interfaces.empty() ? 0.0 : interfaces.back();
            plptex(0.03, face + lift, 1.0, 0.0, 0.0, (text + ", semi-infinite").c_str());
            continue;
        }
        const double z = interfaces[i];
        // An interface at or below the plotted depth is off the panels' scale, so its line and
        // label are left out.
        if (z >= bottom) continue;
        const double x[2] = {0.0, 1.0};
        const double y[2] = {z, z};
        plline(2, x, y);
        if (l.interface == terl::Interface::frictionless) text += ", frictionless";
        plptex(0.03, z - lift, 1.0, 0.0, 0.0, text.c_str());
    }
}

// One entry for each curve and a last one for the marks, so there is at least one entry and the
// column count below is never zero. The option of each entry tells PLplot whether to draw its line
// or its symbol; the arrays must all have n elements.
void draw_legend(const PlotProblem& problem, const std::vector<ProfileCurve>& curves) {
    const int n = int(curves.size()) + 1;
    std::vector<PLINT> options(n, PL_LEGEND_LINE);
    std::vector<std::string> names;
    std::vector<PLINT> colours(n);
    std::vector<PLINT> styles(n, 1);
    std::vector<PLFLT> widths(n, 2.0);
    std::vector<PLFLT> scales(n, text_scale(0.75));
    std::vector<PLINT> numbers(n, 1);
    std::vector<const char*> symbols(n, "●");
    for (int i = 0; i + 1 < n; ++i) {
        names.push_back(curve_name(problem, curves[std::size_t(i)]));
        colours[std::size_t(i)] = curve_colour(i);
    }
    options[std::size_t(n - 1)] = PL_LEGEND_SYMBOL;
    colours[std::size_t(n - 1)] = kInk;
    names.push_back("the input's points");
    // Pointers are taken only once the names are complete, since adding a name could move the
    // strings.
    std::vector<const char*> texts;
    for (const std::string& s : names) texts.push_back(s.c_str());
    std::vector<PLINT> text_colours(n, kInk);
    PLFLT width = 0.0;
    PLFLT height = 0.0;
    // Rows are rounded up: seven curves make eight entries, in five columns and two rows.
    const int columns = std::min(n, 5);
    const int rows = (n + columns - 1) / columns;
    text_size(0.95);
    pllegend(&width, &height, PL_LEGEND_BOUNDING_BOX, PL_POSITION_TOP | PL_POSITION_INSIDE, 0.0,
             0.0, 0.05, 0, kInk, 1, rows, columns, n, options.data(), 1.0, text_scale(0.95), 1.6, 0.0,
             text_colours.data(), texts.data(), nullptr, nullptr, nullptr, nullptr, colours.data(),
             styles.data(), widths.data(), colours.data(), scales.data(), numbers.data(),
             symbols.data());
}

}  // namespace

void draw_profile_picture(const std::string& file, const PlotProblem& problem,
                          const std::vector<Response>& responses,
                          const std::vector<ProfileCurve>& curves, double bottom) {
    // Rows are rounded up. Eight classic responses fill two rows of four, on a page of 40 + 4 *
    // 330 + 220 = 1580 by 70 + 2 * 420 + 80 = 990.
    const int columns = problem.classic ? 4 : 6;
    const int rows = int((responses.size() + std::size_t(columns) - 1) / std::size_t(columns));
    const Page page{kLeftMargin + columns * kCellWidth + kLabelWidth,
                    kTitleHeight + rows * kCellHeight + kLegendHeight};
    const std::vector<double> interfaces = interface_depths(problem.layers);

    // Created before plotting starts, as PLplot writes to its stream; if the function is left
    // before the commit, its destructor removes the temporary file.
    PictureFile picture(file);
    begin_plot(picture, int(page.width), int(page.height));
    use_palette();
    set_text_page(page.width, page.height);
    pladv(0);
    plfont(1);

    page.viewport(0, page.width, 0, kTitleHeight);
    plwind(0.0, 1.0, 0.0, 1.0);
    plcol0(kInk);
    text_size(1.15);
    plptex(0.5, 0.6, 1.0, 0.0, 0.5, problem.title.c_str());
    text_size(0.9);
    plptex(0.5, 0.18, 1.0, 0.0, 0.5, problem.source.c_str());

    for (std::size_t k = 0; k < responses.size(); ++k) {
        const int row = int(k) / columns;
        const int column = int(k) % columns;
        // Each panel is 255 by 310 within its cell, leaving 55 on the left for tick labels, 20 on
        // the right, 40 above for the title and 70 below for the axis text.
        const double left = kLeftMargin + column * kCellWidth + 55;
        const double top = kTitleHeight + row * kCellHeight + 40;
        page.viewport(left, left + kCellWidth - 75, top, top + kCellHeight - 110);
        draw_panel(responses[k], curves, interfaces, bottom, column == 0);
        // Also true for the last response, so a row that is not full still gets its labels, right
        // beside its last panel.
        const bool row_end = column == columns - 1 || k + 1 == responses.size();
        if (row_end) {
            // Equals the right edge of the row's last panel, so the interface lines continue
            // without a gap.
            const double labels = kLeftMargin + (column + 1) * kCellWidth - 20;
            // Reaching above the panels' top, on their depth scale, so that a thin top layer's
            // label is not cut.
            const double height = kCellHeight - 110;
            const double above = 30;
            page.viewport(labels, labels + kLabelWidth, top - above, top + height);
            // The window must grow by the same share as the viewport: at a depth of 1000, the 30
            // extra units over a panel of 310 reach up to about -96.8.
            draw_layer_labels(problem, interfaces, bottom, -bottom * above / height);
        }
    }

    page.viewport(kLeftMargin, page.width - kLabelWidth, page.height - kLegendHeight + 10, page.height - 5);
    plwind(0.0, 1.0, 0.0, 1.0);
    draw_legend(problem, curves);
    // The stream must be ended first: this writes out the rest of the picture, whose end the
    // commit then checks.
    end_plot();
    picture.commit();
}

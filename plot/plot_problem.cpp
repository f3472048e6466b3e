/*
 * Turns a classic deck or a JSON case into one PlotProblem, so that the drawing code need not know
 * which of the two it came from. Both readers fill layers, loads and points and compose the title
 * from the finished layers and loads. The classic flag, set only for a deck, later decides how a
 * point is named. When the engine refuses a point, evaluate_named takes the point's index out of
 * the error and puts the caller's own name for the point into the message.
 */
#include "plot_problem.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "installed_files.hpp"
#include "deck_places.hpp"
#include "deck_reader.hpp"
#include "deck_values.hpp"
#include "driver_tables.hpp"
#include "error_stop.hpp"
#include "free_format_reader.hpp"
#include "input_checks.hpp"
#include "result_files.hpp"
#include "terl/case_io.hpp"

using namespace terl::classic;

namespace {

// "3000/300/50" from the layers' values.
template <class Value>
std::string joined(const std::vector<terl::Layer>& layers, Value value, std::size_t count) {
    // The count must not exceed the number of layers; it lets a caller leave out the bottom layer,
    // whose thickness the title does not show.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += "/";
        text += terl::number_text(value(layers[i]));
    }
    return text;
}

// Three layers with E 3000, 300 and 50 and upper thicknesses 150 and 250 give "3 layers, E
// 3000/300/50 MPa, h 150/250 mm". A single layer gets no h part.
std::string structure_text(const std::vector<terl::Layer>& layers) {
    const std::size_t n = layers.size();
    std::string text = std::to_string(n) + (n == 1 ? " layer" : " layers") + ", E " +
                       joined(layers, [](const terl::Layer& l) { return l.E; }, n) + " MPa";
    if (n > 1)
        text += ", h " + joined(layers, [](const terl::Layer& l) { return l.thickness; }, n - 1) + " mm";
    return text;
}

// Keeps trailing zeros, unlike label_number: 150 with one decimal gives "150.0". A longer text is
// cut to the buffer, not written past it.
std::string rounded(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

// The bottom layer adds no depth: thicknesses 50 and 200 above it give 50 and 250. The test i + 1
// < size also holds for an empty list, where size - 1 would wrap round.
std::vector<double> interface_depths(const std::vector<terl::Layer>& layers) {
    std::vector<double> depths;
    double z = 0.0;
    for (std::size_t i = 0; i + 1 < layers.size(); ++i) depths.push_back(z += layers[i].thickness);
    return depths;
}

// The index i must be valid, as it is not checked. A deck's points all have y = 0, so only depth
// and distance are named.
std::string point_name(const PlotProblem& problem, std::size_t i) {
    const terl::Point& p = problem.points[i];
    if (problem.classic)
        return "point " + std::to_string(i + 1) + " (depth " + terl::number_text(p.z) + " mm, distance " +
               terl::number_text(p.x) + " mm)";
    return "points[" + std::to_string(i) + "] (x = " + terl::number_text(p.x) + ", y = " + terl::number_text(p.y) +
           " mm)";
}

// Reads the digits between the brackets and ignores what follows them: "points[12].z" builds 1,
// then 12. Empty brackets, a missing bracket or a character that is no digit give nothing.
std::optional<std::size_t> point_index(const terl::InputError& error) {
    const std::string& item = error.item();
    const std::string head = "points[";
    if (item.compare(0, head.size(), head) != 0) return std::nullopt;
    const std::size_t close = item.find(']', head.size());
    if (close == std::string::npos || close == head.size()) return std::nullopt;
    std::size_t index = 0;
    for (std::size_t k = head.size(); k < close; ++k) {
        // The cast is needed because isdigit is undefined for a negative char.
        if (!std::isdigit(static_cast<unsigned char>(item[k]))) return std::nullopt;
        index = index * 10 + std::size_t(item[k] - '0');
    }
    return index;
}

// The item is cut off only where the message starts with it, so that it is not named twice;
// otherwise the name goes in front with a colon.
std::string with_item_named(const terl::InputError& error, const std::string& name) {
    const std::string message = error.what();
    const std::string& item = error.item();
    if (message.compare(0, item.size(), item) == 0) return name + message.substr(item.size());
    return name + ": " + message;
}

std::vector<terl::PointResult> evaluate_named(terl::Engine& engine, const PlotProblem& problem,
                                              const std::vector<terl::Point>& points,
                                              const std::function<std::string(std::size_t)>& name_of,
                                              const terl::ProgressCallback& progress) {
    try {
        return engine.evaluate(problem.loads, points, progress);
    } catch (const terl::InputError& e) {
        const std::optional<std::size_t> k = point_index(e);
        // Errors about other items, or with an index outside these points, pass on unchanged, so
        // name_of is only called with a valid index.
        if (!k || *k >= points.size()) throw;
        error_stop(with_item_named(e, name_of(*k)), StopStatus::BadInput);
    }
}

PlotProblem read_deck_problem(const std::string& path, const WarningSink& warn) {
    // terlfile creates a missing deck empty for the user to fill in; a picture program must
    // not leave files behind, so a missing deck is an error here.
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as no file instead of throwing. A
    // folder is refused too.
    if (!std::filesystem::is_regular_file(path, ec))
        io_error_stop("cannot open the file (no such deck)", kDeckUnit, path);
    DeckValues d;
    InputUnit deck;
    // Closes the deck on every way out of this function, also when a reader stops by throwing. It
    // is declared after the unit it refers to, so it is destroyed first.
    struct Closer {
        InputUnit& unit;
        ~Closer() {
            if (unit.file != nullptr) std::fclose(unit.file);
        }
    } closer{deck};
    open_input_unit(kDeckUnit, path.c_str(), deck_advice(), deck);
    read_first_stage(deck, d, warn);
    read_second_stage(deck, d, warn);
    if (wheel_count(d.WHEELS) == 0)
        error_stop("wheel code " + float_text(d.WHEELS) + " is neither 1 (single) nor 2 (dual): nothing to draw" +
                       place_text(d.places.WHEELS),
                   StopStatus::BadInput);

    PlotProblem p;
    p.classic = true;
    p.layers = deck_layers(d);
    const double load = deck_value(d.LOAD);
    const terl::CircularLoad wheel = deck_wheel(d, 0.0);
    const double pressure = wheel.pressure;
    const double radius = wheel.radius;
    p.loads.push_back(wheel);
    const bool dual = wheel_count(d.WHEELS) == 2;
    if (dual) p.loads.push_back(deck_wheel(d, deck_value(kWheelSpacing)));
    // The deck's lists count from 1, so entry i lands at points[i - 1]; point_name adds the 1
    // back.
    for (int i = 1; i <= d.NP; ++i) p.points.push_back({deck_value(d.RLIST(i)), 0.0, engine_depth(d, d.ZLIST(i))});
    p.source = path;
    // The load shown is that of one wheel, hence "2 x" for a pair. The 310 is written out here
    // while the wheel's position comes from kWheelSpacing, so the two must change together.
    p.title = structure_text(p.layers) + "; " +
              (dual ? "dual wheel 2 x " : "single wheel ") + terl::number_text(load) + " N at " +
              terl::number_text(pressure) + " MPa, radius " + rounded(radius, 1) + " mm" +
              (dual ? ", 310 mm apart" : "");
    return p;
}

PlotProblem read_case_problem(const std::string& path) {
    const std::string text = read_text_file(path);
    terl::Case c;
    // The parser is given only the text, so the file's name is added to its messages here.
    try {
        c = terl::parse_case(text);
    } catch (const terl::CaseSyntaxError& e) {
        error_stop(std::string(e.what()) + ", file \"" + path + "\"", StopStatus::InputOutput);
    } catch (const terl::InputError& e) {
        error_stop(std::string(e.what()) + ", file \"" + path + "\"", StopStatus::BadInput);
    }
    PlotProblem p;
    p.layers = c.layers;
    // The pictures measure every load by its radius.
    for (const terl::CircularLoad& l : c.loads)
        p.loads.push_back(terl::CircularLoad::from_radius(l.x, l.y, l.contact_radius(), l.pressure));
    p.points = c.points;
    // Exact comparison with the first load: the title gives a size only when it holds for every
    // load, otherwise just their number.
    bool same = true;
    for (const terl::CircularLoad& l : p.loads)
        same = same && l.radius == p.loads[0].radius && l.pressure == p.loads[0].pressure;
    std::string load_text = std::to_string(p.loads.size()) + (p.loads.size() == 1 ? " load" : " loads");
    // Force is area times pressure, and MPa times square mm is N: radius 150 mm at 0.7 MPa gives
    // 49480 N after rounding.
    if (same)
        load_text += " of " + terl::number_text(std::round(std::numbers::pi * p.loads[0].radius *
                                                           p.loads[0].radius * p.loads[0].pressure)) +
                     " N at " + terl::number_text(p.loads[0].pressure) + " MPa, radius " +
                     rounded(p.loads[0].radius, 1) + " mm";
    // Each true comparison adds 1. The bottom layer is left out, having no interface beneath it.
    std::size_t frictionless = 0;
    for (std::size_t i = 0; i + 1 < p.layers.size(); ++i)
        frictionless += p.layers[i].interface == terl::Interface::frictionless;
    std::string structure = structure_text(p.layers);
    if (frictionless > 0) structure += ", " + std::to_string(frictionless) + " frictionless";
    p.source = path;
    p.title = structure + "; " + load_text;
    return p;
}

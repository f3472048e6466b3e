/*
 * Turns the deck's floats into the doubles, layers, load and depths the engine takes. The
 * conversions go through deck_value, so thicknesses and summed interface depths rest on the same
 * numbers.
 */
#include "deck_values.hpp"

#include <charconv>
#include <cmath>
#include <numbers>

#include "point_geometry.hpp"

namespace terl::classic {

double deck_value(float value) {
    char text[32];
    // to_chars writes no terminating null, so its end pointer bounds the parse.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    double out = 0.0;
    std::from_chars(text, end, out);
    return out;
}

std::vector<terl::Layer> deck_layers(const DeckValues& d) {
    std::vector<terl::Layer> layers;
    for (int i = 1; i <= d.NL; ++i)
        layers.push_back({deck_value(d.E(i)), deck_value(d.PR(i)), i < d.NL ? deck_value(d.H(i)) : 0.0,
                          terl::Interface::bonded});
    return layers;
}

terl::CircularLoad deck_wheel(const DeckValues& d, double x) {
    const double pressure = deck_value(d.Q);
    return {x, 0.0, std::sqrt(deck_value(d.LOAD) / (std::numbers::pi * pressure)), pressure};
}

double engine_depth(const DeckValues& d, float Z) {
    int LAY = 0;
    bool found = false;
    bool on_interface = false;
    find_layer(Z, d.NL, d.H, LAY, found, on_interface);
    if (!on_interface) return deck_value(Z);
    double depth = 0.0;
    // Summing matters because thicknesses 0.1 and 0.2 add up to slightly more than 0.3 in double,
    // so a typed 0.3 would miss the interface.
    for (int j = 1; j <= LAY; ++j) depth += deck_value(d.H(j));
    return depth;
}

}  // namespace terl::classic

#pragma once
// The values of an input deck, where each stood, once read.

#include <vector>

#include "deck_places.hpp"
#include "driver_tables.hpp"
#include "terl/engine.hpp"

namespace terl::classic {

// The deck's values once read and checked.
struct DeckValues {
    int NL = 0;
    LayerTable E{"E"};
    LayerTable PR{"PR"};
    LayerTable H{"H"};
    float LOAD = 0.0f;
    float Q = 0.0f;
    int NP = 0;
    PointTable ZLIST{"ZLIST"};
    PointTable RLIST{"RLIST"};
    float WHEELS = 0.0f;
    DeckPlaces places;
};

// A deck value as the deck wrote it: the shortest decimal that reads back as the same float,
// taken as a double (0.7 stays 0.7 instead of 0.699999988).
double deck_value(float value);

// The deck's structure for the accurate engine (every interface bonded), from the values as
// the deck wrote them.
std::vector<terl::Layer> deck_layers(const DeckValues& d);

// The deck's wheel as a load of the engine: pressure Q on the contact radius of LOAD and Q,
// centred at x.
terl::CircularLoad deck_wheel(const DeckValues& d, double x);

// The depth at which the engine takes a deck's point: the typed depth, or, for a point on an
// interface by its typed value (see find_layer), the interface's depth as the engine sums
// the thicknesses, so that it is evaluated in both layers as the report has it.
double engine_depth(const DeckValues& d, float Z);

}  // namespace terl::classic

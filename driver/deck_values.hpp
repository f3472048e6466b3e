#pragma once
// The values of an input deck, where each stood, once read.

#include "deck_places.hpp"
#include "driver_tables.hpp"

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

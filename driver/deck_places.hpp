#pragma once
// Where each value of the input deck stood in "TERLOMA.in", for messages about it.

#include "driver_tables.hpp"
#include "value_place.hpp"

namespace terl::classic {

struct DeckPlaces {
    ValuePlace NL;
    FixedTable<ValuePlace, kLayerCapacity> E{"E"};
    FixedTable<ValuePlace, kLayerCapacity> PR{"PR"};
    FixedTable<ValuePlace, kLayerCapacity> H{"H"};
    ValuePlace LOAD;
    ValuePlace Q;
    ValuePlace NP;
    FixedTable<ValuePlace, kPointCapacity> ZLIST{"ZLIST"};
    FixedTable<ValuePlace, kPointCapacity> RLIST{"RLIST"};
    ValuePlace WHEELS;
};

}  // namespace terl::classic

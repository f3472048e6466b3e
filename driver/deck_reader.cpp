/*
 * Fills the deck's variables through free_format_read: each read gets a list of items pointing
 * straight at the caller's variables, and the place of each value is kept beside it for later
 * messages. A count is read and checked before the reads that depend on it, as NL sets the length
 * of three lists and NP the number of point reads. Both stages work on one InputUnit, whose
 * position carries over, so the first stage must run before the second.
 */
#include "deck_reader.hpp"

#include <string>
#include <vector>

#include "input_checks.hpp"

namespace terl::classic {

namespace {

// Items T(first) to T(last) of a layer table, named "<quantity> of layer i".
std::vector<ReadItem> layer_items(LayerTable& table, const char* quantity, int first, int last) {
    // An item holds the address of table(i), so the table must outlive the read.
    std::vector<ReadItem> items;
    for (int i = first; i <= last; ++i) {
        items.push_back(real_item(table(i), std::string(quantity) + " of layer " + std::to_string(i)));
    }
    return items;
}

// One read; its warning, if any, goes to `warn`. Out: the places of its items.
std::vector<ValuePlace> read(InputUnit& deck, const std::string& what,
                             const std::vector<ReadItem>& items, const WarningSink& warn) {
    // The result has one place per item even when a null value or a slash left the item unchanged,
    // so callers may index it by item.
    ReadResult result = free_format_read(deck, what, items);
    if (!result.warning.empty()) warn(result.warning);
    return result.places;
}

void keep_places(const std::vector<ValuePlace>& read_places,
                 FixedTable<ValuePlace, kLayerCapacity>& places) {
    // Places count from 0 and table entries from 1; entries past the read's length stay as they
    // were.
    for (std::size_t k = 0; k < read_places.size(); ++k) {
        places(static_cast<int>(k) + 1) = read_places[k];
    }
}

}  // namespace

void read_layers_and_load(InputUnit& deck, int& NL, LayerTable& E, LayerTable& PR,
                          LayerTable& H, float& LOAD, float& Q, DeckPlaces& places,
                          const WarningSink& warn) {
    places.NL = read(deck, "the number of layers", {integer_item(NL, "number of layers")}, warn)[0];
    // Has to precede the table reads, which use NL as their last index.
    check_layer_count(NL, places.NL);
    keep_places(read(deck, "the moduli", layer_items(E, "modulus", 1, NL), warn), places.E);
    keep_places(read(deck, "the Poisson's ratios", layer_items(PR, "Poisson's ratio", 1, NL), warn),
                places.PR);
    // The lowest layer has no thickness in the deck: with NL = 3 the read takes H(1) and H(2)
    // only.
    keep_places(read(deck, "the thicknesses", layer_items(H, "thickness", 1, NL - 1), warn),
                places.H);
    const std::vector<ValuePlace> load = read(
        deck, "the wheel load and the tyre pressure",
        {real_item(LOAD, "wheel load"), real_item(Q, "tyre pressure")}, warn);
    places.LOAD = load[0];
    places.Q = load[1];
}

void read_points_and_wheels(InputUnit& deck, int& NP, PointTable& ZLIST, PointTable& RLIST,
                            float& WHEELS, DeckPlaces& places, const WarningSink& warn) {
    places.NP = read(deck, "the number of points", {integer_item(NP, "number of points")}, warn)[0];
    check_point_count(NP, places.NP);
    // Each call starts on a new line, so two points cannot share one; with NP = 0 the wheel code
    // is read next.
    for (int i = 1; i <= NP; ++i) {
        const std::string point = " of point " + std::to_string(i);
        const std::vector<ValuePlace> read_places =
            read(deck, "the depth and distance" + point,
                 {real_item(ZLIST(i), "depth" + point), real_item(RLIST(i), "distance" + point)},
                 warn);
        places.ZLIST(i) = read_places[0];
        places.RLIST(i) = read_places[1];
    }
    places.WHEELS = read(deck, "the wheel code", {real_item(WHEELS, "wheel code")}, warn)[0];
}

void read_first_stage(InputUnit& deck, DeckValues& d, const WarningSink& warn) {
    read_layers_and_load(deck, d.NL, d.E, d.PR, d.H, d.LOAD, d.Q, d.places, warn);
    check_layers_and_load(d.NL, d.E, d.PR, d.H, d.LOAD, d.Q, d.places, warn);
}

void read_second_stage(InputUnit& deck, DeckValues& d, const WarningSink& warn) {
    read_points_and_wheels(deck, d.NP, d.ZLIST, d.RLIST, d.WHEELS, d.places, warn);
    check_point_table(d.NP, d.ZLIST, d.RLIST, d.NL, d.H, d.WHEELS, d.places, warn);
}

}  // namespace terl::classic

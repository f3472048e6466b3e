#include "deck_reader.hpp"

#include <string>
#include <vector>

#include "input_checks.hpp"

namespace {

// Items T(first) to T(last) of a layer table, named for error reports.
std::vector<ReadItem> layer_items(LayerTable& table, const char* name, int first, int last) {
    std::vector<ReadItem> items;
    for (int i = first; i <= last; ++i) {
        items.push_back(real_item(table(i), std::string(name) + "(" + std::to_string(i) + ")"));
    }
    return items;
}

}  // namespace

void read_layers_and_load(InputUnit& deck, int& NL, LayerTable& E, LayerTable& PR,
                          LayerTable& H, float& LOAD, float& Q) {
    free_format_read(deck, {integer_item(NL, "NL")});
    check_layer_count(NL);
    free_format_read(deck, layer_items(E, "E", 1, NL));
    free_format_read(deck, layer_items(PR, "PR", 1, NL));
    free_format_read(deck, layer_items(H, "H", 1, NL - 1));
    free_format_read(deck, {real_item(LOAD, "LOAD"), real_item(Q, "Q")});
}

void read_points_and_wheels(InputUnit& deck, int& NP, PointTable& ZLIST, PointTable& RLIST,
                            float& WHEELS) {
    free_format_read(deck, {integer_item(NP, "NP")});
    check_point_count(NP);
    for (int i = 1; i <= NP; ++i) {
        const std::string point = std::to_string(i) + ")";
        free_format_read(deck, {real_item(ZLIST(i), "ZLIST(" + point),
                                real_item(RLIST(i), "RLIST(" + point)});
    }
    free_format_read(deck, {real_item(WHEELS, "WHEELS")});
}

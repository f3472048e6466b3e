/*
 * Turns the texts typed on the input screen into the numbers of a deck and collects what is wrong
 * with them, with each note tied to its field. check_screen_deck reads the texts with read_field,
 * passes each value on to its range check through accept, and carries on after a failure, so one
 * pass gathers the problems of the whole deck. Checks that combine several values run only once
 * the values they need were accepted. The other functions give a field's name, its text and its
 * place on the screen, with FieldRef as the common key.
 */
#include "screen_deck.hpp"

#include <type_traits>

#include "free_format_reader.hpp"
#include "input_checks.hpp"
#include "point_geometry.hpp"
#include "value_place.hpp"

using namespace terl::classic;

namespace {

// A field's text read as the analysis program reads a value. Out: value; a problem goes to
// `problems` against the field. Returns whether the value was read.
template <typename T>
bool read_field(const std::string& text, const FieldRef& field, T& value,
                std::vector<FieldNote>& problems) {
    const std::string name = field_name(field);
    // Empty and overlong texts are refused before the number reader is called, so each gets a
    // message of its own and `value` keeps what it held.
    if (text.empty()) {
        problems.push_back({field, name + " has no value"});
        return false;
    }
    if (text.size() > kFieldTextLimit) {
        problems.push_back({field, too_long(field)});
        return false;
    }
    std::optional<std::string> problem;
    if constexpr (std::is_same_v<T, int>) {
        problem = read_integer_text(text, name, value);
    } else {
        problem = read_real_text(text, name, value);
    }
    if (!problem) return true;
    problems.push_back({field, *problem + decimal_comma_hint(decimal_comma_in(text))});
    return false;
}

// Records a value's problem, if any. Returns whether it was accepted.
bool accept(const CheckText& problem, const FieldRef& field, std::vector<FieldNote>& notes) {
    // An empty CheckText means the value passed, which lets callers chain this after read_field
    // with &&.
    if (problem) notes.push_back({field, *problem});
    return !problem;
}

}  // namespace

std::string too_long(const FieldRef& field) {
    return field_name(field) + " is longer than " + std::to_string(kFieldTextLimit) + " characters";
}

std::string field_name(const FieldRef& field) {
    // Both endings are built before the kind is known, and only the layer and point fields use
    // one: {Depth, 3} gives "depth of point 3".
    const std::string layer = " of layer " + std::to_string(field.index);
    const std::string point = " of point " + std::to_string(field.index);
    switch (field.kind) {
        case FieldKind::None: return "the deck";
        case FieldKind::LayerCount: return "number of layers";
        case FieldKind::Modulus: return "modulus" + layer;
        case FieldKind::PoissonRatio: return "Poisson's ratio" + layer;
        case FieldKind::Thickness: return "thickness" + layer;
        case FieldKind::Load: return "wheel load";
        case FieldKind::Pressure: return "tyre pressure";
        case FieldKind::Wheels: return "wheel code";
        case FieldKind::Depth: return "depth" + point;
        case FieldKind::Distance: return "distance" + point;
    }
    return "";
}

std::string* field_text(ScreenDeck& deck, const FieldRef& field) {
    // The single fields carry index 0, which wraps to a huge number here, but their cases do not
    // use i. For a layer or point field, at() throws when the index has no row.
    const std::size_t i = static_cast<std::size_t>(field.index - 1);
    switch (field.kind) {
        case FieldKind::LayerCount: return &deck.layer_count;
        case FieldKind::Modulus: return &deck.layer.at(i).modulus;
        case FieldKind::PoissonRatio: return &deck.layer.at(i).poisson_ratio;
        case FieldKind::Thickness: return &deck.layer.at(i).thickness;
        case FieldKind::Load: return &deck.load;
        case FieldKind::Pressure: return &deck.pressure;
        case FieldKind::Depth: return &deck.points.at(i).depth;
        case FieldKind::Distance: return &deck.points.at(i).distance;
        case FieldKind::None:
        case FieldKind::Wheels: break;
    }
    return nullptr;
}

std::vector<FieldRef> field_order(const ScreenDeck& deck) {
    std::vector<FieldRef> order{{FieldKind::LayerCount, 0}};
    for (int i = 1; i <= deck.layers; ++i) {
        order.push_back({FieldKind::Modulus, i});
        order.push_back({FieldKind::PoissonRatio, i});
        // The bottom layer has no thickness field, so three layers and two points give 1 + 8 + 3 +
        // 4 = 16 fields.
        if (i < deck.layers) order.push_back({FieldKind::Thickness, i});
    }
    order.push_back({FieldKind::Load, 0});
    order.push_back({FieldKind::Pressure, 0});
    order.push_back({FieldKind::Wheels, 0});
    for (int i = 1; i <= static_cast<int>(deck.points.size()); ++i) {
        order.push_back({FieldKind::Depth, i});
        order.push_back({FieldKind::Distance, i});
    }
    return order;
}

ScreenDeck starting_deck() {
    ScreenDeck deck;
    deck.layer_count = std::to_string(3);
    deck.layers = 3;
    const char* const example[3][3] = {{"3000", "0.35", "100"}, {"300", "0.35", "250"},
                                       {"50", "0.40", ""}};
    // Rows past the third stay empty, and are reported as having no value once the layer count
    // takes them in.
    for (std::size_t i = 0; i < 3; ++i) {
        deck.layer[i].modulus = example[i][0];
        deck.layer[i].poisson_ratio = example[i][1];
        deck.layer[i].thickness = example[i][2];
    }
    deck.load = "40000";
    deck.pressure = "0.8";
    deck.wheels = 2.0f;
    deck.points = {{"100", "0"}, {"350", "155"}};
    return deck;
}

ScreenCheck check_screen_deck(const ScreenDeck& deck) {
    ScreenCheck check;
    std::vector<FieldNote>& problems = check.problems;
    DeckValues& n = check.numbers;

    int count = 0;
    const FieldRef count_field{FieldKind::LayerCount, 0};
    // A count that is unreadable or refused is only noted: with "9" typed over an accepted 3, the
    // problem is recorded and the three rows are still checked.
    if (read_field(deck.layer_count, count_field, count, problems)) {
        accept(layer_count_problem(count), count_field, problems);
    }
    // The rows shown are checked: the count last accepted.
    n.NL = deck.layers;
    // Cleared only by a thickness. Moduli and Poisson's ratios leave it alone, because the depth
    // and result row checks use just the layer count and the thicknesses.
    bool layers_read = true;
    // All moduli come first, then all Poisson's ratios, then the thicknesses, so problems are
    // listed in another order than field_order, which goes layer by layer.
    for (int i = 1; i <= n.NL; ++i) {
        const FieldRef field{FieldKind::Modulus, i};
        // A text that was not read leaves no number to judge, so the range check is skipped and
        // the field gets one problem, not two. The number tables count from 1, the text rows from
        // 0.
        if (!read_field(deck.layer[i - 1].modulus, field, n.E(i), problems)) continue;
        accept(modulus_problem(i, n.E(i)), field, problems);
    }
    for (int i = 1; i <= n.NL; ++i) {
        const FieldRef field{FieldKind::PoissonRatio, i};
        if (!read_field(deck.layer[i - 1].poisson_ratio, field, n.PR(i), problems)) continue;
        accept(poisson_ratio_problem(i, n.PR(i)), field, problems);
    }
    for (int i = 1; i <= n.NL - 1; ++i) {
        const FieldRef field{FieldKind::Thickness, i};
        if (!read_field(deck.layer[i - 1].thickness, field, n.H(i), problems) ||
            !accept(thickness_problem(i, n.H(i)), field, problems)) {
            layers_read = false;
        }
    }
    const FieldRef load_field{FieldKind::Load, 0};
    const FieldRef pressure_field{FieldKind::Pressure, 0};
    const bool load_ok = read_field(deck.load, load_field, n.LOAD, problems) &&
                         accept(wheel_load_problem(n.LOAD), load_field, problems);
    const bool pressure_ok = read_field(deck.pressure, pressure_field, n.Q, problems) &&
                             accept(tyre_pressure_problem(n.Q), pressure_field, problems);
    // The contact radius needs both values, so this check waits until each has passed alone. A
    // failure is noted against the pressure, the warning below against the load; without
    // acceptance the radius stays empty.
    if (load_ok && pressure_ok && accept(contact_radius_problem(n.LOAD, n.Q), pressure_field, problems)) {
        float radius = 0.0f;
        contact_radius(n.LOAD, n.Q, radius);
        check.contact_radius = radius;
        if (CheckText warning = contact_radius_warning(n.LOAD, n.Q)) {
            check.warnings.push_back({load_field, *warning});
        }
    }

    n.WHEELS = deck.wheels;
    if (CheckText warning = wheel_code_warning(n.WHEELS)) {
        check.warnings.push_back({{FieldKind::Wheels, 0}, *warning});
    }
    n.NP = static_cast<int>(deck.points.size());
    accept(point_count_problem(n.NP), {FieldKind::None, 0}, problems);
    bool depths_read = true;
    // Points past kPointCapacity are not read; the count itself was judged just before.
    for (int i = 1; i <= n.NP && i <= kPointCapacity; ++i) {
        const FieldRef depth{FieldKind::Depth, i};
        const FieldRef distance{FieldKind::Distance, i};
        // Depths are judged against the thicknesses, so after a failed thickness only the reading
        // of the text is checked. Such a depth leaves depths_read true, which is why the row count
        // below tests layers_read as well.
        if (!read_field(deck.points[i - 1].depth, depth, n.ZLIST(i), problems) ||
            (layers_read && !accept(depth_problem(i, n.ZLIST(i), n.NL, n.H), depth, problems))) {
            depths_read = false;
        }
        if (read_field(deck.points[i - 1].distance, distance, n.RLIST(i), problems)) {
            accept(distance_problem(i, n.RLIST(i)), distance, problems);
        }
    }
    // The row count needs every depth and thickness in the tables, so it stays empty if one failed
    // or some points were left unread.
    if (layers_read && depths_read && n.NP <= kPointCapacity) {
        const int rows = result_rows(n.NP, n.ZLIST, n.NL, n.H, wheel_count(n.WHEELS));
        check.result_rows = rows;
        accept(result_rows_problem(rows), {FieldKind::None, 0}, problems);
    }
    return check;
}

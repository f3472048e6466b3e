#pragma once
// The deck as the input screen holds it: every value as the text of its field, checked with
// the analysis program's own checks in the order the program reads the deck.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "deck_values.hpp"
#include "driver_tables.hpp"

// The longest text a field takes: more is refused, so that what is saved is always what was
// typed (a single-precision value needs far fewer characters).
inline constexpr std::size_t kFieldTextLimit = 40;

struct LayerTexts {
    std::string modulus;        // MPa
    std::string poisson_ratio;
    std::string thickness;      // mm; unused for the bottom layer
    bool operator==(const LayerTexts&) const = default;
};

struct PointTexts {
    std::string depth;     // mm
    std::string distance;  // mm from the (first) wheel centre
    bool operator==(const PointTexts&) const = default;
};

struct ScreenDeck {
    std::string layer_count;  // as typed
    int layers = 3;           // rows of the layer table, 2 to 5: the count last accepted
    std::vector<LayerTexts> layer = std::vector<LayerTexts>(terl::classic::kSolverLayers);  // rows kept when hidden
    std::string load;         // N
    std::string pressure;     // MPa
    float wheels = 1.0f;      // wheel code: 1 single, 2 dual (another only from a deck read)
    std::vector<PointTexts> points;
    bool operator==(const ScreenDeck&) const = default;
};

// Which field a value is in; index counts layers or points from 1.
enum class FieldKind {
    None,  // a problem of the deck as a whole (the result rows)
    LayerCount,
    Modulus,
    PoissonRatio,
    Thickness,
    Load,
    Pressure,
    Wheels,
    Depth,
    Distance,
};

struct FieldRef {
    FieldKind kind = FieldKind::None;
    int index = 0;
    bool operator==(const FieldRef&) const = default;
};

struct FieldNote {
    FieldRef field;
    std::string text;
};

// What the checks say about a screen deck.
struct ScreenCheck {
    std::vector<FieldNote> problems;      // in deck order; none: the deck can be saved
    std::vector<FieldNote> warnings;      // likely mistakes, which do not stop a save
    std::optional<float> contact_radius;  // mm, once load and pressure are accepted
    std::optional<int> result_rows;       // once every depth and thickness is accepted
    terl::classic::DeckValues numbers;  // the values, complete when there is no problem
};

ScreenCheck check_screen_deck(const ScreenDeck& deck);

// The three-layer dual-wheel example deck of the README.
ScreenDeck starting_deck();

// The fields of a deck in screen order: layer count; per layer modulus, Poisson's ratio and
// thickness (none for the bottom layer); load; pressure; wheels; per point depth, distance.
std::vector<FieldRef> field_order(const ScreenDeck& deck);

// The text of a field (nullptr for the wheels, which have a code instead, and for None), and
// the field's name in the README's words ("modulus of layer 2").
std::string* field_text(ScreenDeck& deck, const FieldRef& field);
std::string field_name(const FieldRef& field);

// The problem of a text longer than kFieldTextLimit ("thickness of layer 1 is longer than 40
// characters").
std::string too_long(const FieldRef& field);

// Reading and checking a back case (see terl/backcalc.hpp).

#include <cmath>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "back_checks.hpp"
#include "case_json.hpp"
#include "terl/backcalc.hpp"
#include "terl/case_io.hpp"

namespace terl {
namespace {

using json = nlohmann::json;

// Turns the JSON text of a back case into a BackCase and enforces its rules; a violation is thrown
// as an InputError naming the item, its value and what is allowed. Reading goes top down:
// only_keys refuses unknown keys first, so that a misspelt optional key is not silently ignored,
// then required and number fetch the values. Types and shapes are checked while reading, ranges
// mostly afterwards by the detail checks, which also serve cases built in code. The structure is
// checked before the drops, since a drop is held against the sensor count.
std::string shown(const json& value) {
    std::string text = value.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// Also the guard on type: callers run it before they look up keys, so those lookups work on an
// object.
void only_keys(const json& object, const std::string& item, const std::set<std::string>& allowed) {
    if (!object.is_object()) throw InputError(item, shown(object), "an object");
    for (const auto& [key, value] : object.items()) {
        if (!allowed.count(key)) {
            std::string shown_key = key.size() > 40 ? key.substr(0, 37) + "..." : key;
            // A key arrives with its escapes decoded, so it can hold a real line break. Without
            // the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
            // letters would turn into '?'.
            for (char& ch : shown_key)
                if (static_cast<unsigned char>(ch) < 0x20) ch = '?';  // the message stays one line
            // The set is sorted, so the list does not follow the caller's order: thickness, nu, E,
            // interface reads "E, interface, nu, thickness".
            std::string names;
            for (const auto& name : allowed) names += (names.empty() ? "" : ", ") + name;
            throw InputError(item + "." + shown_key, shown(value), names,
                             item + " has an unknown key \"" + shown_key + "\" (known: " + names + ")");
        }
    }
}

// Integers are taken as well as decimals; a quoted number or a boolean is refused. Range is left
// to the caller.
double number(const json& value, const std::string& item) {
    if (!value.is_number()) throw InputError(item, shown(value), "a number");
    const double x = value.get<double>();
    if (!std::isfinite(x)) throw InputError(item, shown(value), "a finite number");
    return x;
}

// The negated comparison refuses NaN along with zero and negatives; isfinite adds infinity, which
// a case built in code may hold.
void positive(double x, const std::string& item) {
    if (!(x > 0.0) || !std::isfinite(x)) throw InputError(item, number_text(x), "> 0");
}

// Returns a reference into object, which must outlive it. A key set to null counts as given and is
// refused later by the type check.
const json& required(const json& object, const char* key, const std::string& item) {
    const auto it = object.find(key);
    if (it == object.end()) throw InputError(item + "." + key, "", "given", item + "." + key + " is missing");
    return *it;
}

// Text read as the case reader reads it: a key twice, numbers a double cannot hold and
// malformed JSON (with its line and column) refused in its words.
json parse_json(const std::string& text, const char* root) { return detail::read_case_json(text, root); }

std::vector<BackLayer> parse_layers(const json& root) {
    std::vector<BackLayer> out;
    const json& layers = required(root, "layers", "case");
    if (!layers.is_array() || layers.empty()) throw InputError("layers", shown(layers), "a list of layers");
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::string item = "layers[" + std::to_string(i) + "]";
        // The last layer has no thickness or interface, and giving either is an error. A single
        // layer is the bottom one.
        const bool bottom = i + 1 == layers.size();
        const json& in = layers[i];
        if (bottom) {
            only_keys(in, item, {"nu", "E"});
        } else {
            only_keys(in, item, {"thickness", "nu", "E", "interface"});
        }
        BackLayer l;
        if (!bottom) l.thickness = number(required(in, "thickness", item), item + ".thickness");
        l.nu = number(required(in, "nu", item), item + ".nu");
        // When absent, BackLayer's default stands. The bottom layer cannot get here with the key,
        // as only_keys has refused it.
        if (in.contains("interface")) {
            const json& face = in["interface"];
            // A value that is not a string compares unequal to both names and ends in the error.
            if (face == "bonded") {
                l.interface = Interface::bonded;
            } else if (face == "frictionless") {
                l.interface = Interface::frictionless;
            } else {
                throw InputError(item + ".interface", shown(face), "\"bonded\" or \"frictionless\"");
            }
        }
        const json& E = required(in, "E", item);
        // An object marks the modulus as one to be fitted, a number as fixed. Even {} will do:
        // seed, min and max then keep BackLayer's defaults.
        if (E.is_object()) {
            only_keys(E, item + ".E", {"seed", "min", "max"});
            l.unknown = true;
            if (E.contains("seed")) {
                l.seed = number(E["seed"], item + ".E.seed");
                // Checked here because check_back_structure reads a seed of 0.0 as none given; an
                // explicit "seed": 0 would otherwise pass unnoticed.
                positive(l.seed, item + ".E.seed");
            }
            if (E.contains("min")) l.min = number(E["min"], item + ".E.min");
            if (E.contains("max")) l.max = number(E["max"], item + ".E.max");
        } else {
            l.E = number(E, item + ".E");
        }
        out.push_back(l);
    }

    return out;
}

}  // namespace

void detail::check_back_structure(const BackCase& c) {
    if (c.layers.empty()) throw InputError("layers", "[]", "at least one layer");
    for (std::size_t i = 0; i < c.layers.size(); ++i) {
        const BackLayer& l = c.layers[i];
        const std::string item = "layers[" + std::to_string(i) + "]";
        // The bottom layer's thickness is not looked at; the fit passes 0.0 for it.
        if (i + 1 < c.layers.size()) positive(l.thickness, item + ".thickness");
        // 0.5 is allowed, -1 is not; written negated so that NaN fails too.
        if (!(l.nu > -1.0 && l.nu <= 0.5)) throw InputError(item + ".nu", number_text(l.nu), "-1 < nu <= 0.5");
        if (!l.unknown) {
            positive(l.E, item + ".E");
            // Bounds and seed of a fixed modulus play no part and are not checked.
            continue;
        }
        // Both bounds must be above zero because the fit works on their logarithms.
        positive(l.min, item + ".E.min");
        positive(l.max, item + ".E.max");
        if (!(l.max > l.min))
            throw InputError(item + ".E.max", number_text(l.max), "> E.min = " + number_text(l.min));
        // 0.0 stands for no seed. With min 100 and max 5000, a seed of 50 is refused and 100 is
        // accepted.
        if (l.seed != 0.0 && !(l.seed >= l.min && l.seed <= l.max))
            throw InputError(item + ".E.seed", number_text(l.seed),
                             number_text(l.min) + " <= seed <= " + number_text(l.max));
    }
    positive(c.plate_radius, "plate.radius");
    if (c.sensors.empty()) throw InputError("sensors", "[]", "at least one sensor");
    for (std::size_t i = 0; i < c.sensors.size(); ++i) {
        const double r = c.sensors[i];
        // Zero, the plate's centre, is a valid offset, so positive() would be too strict here.
        if (!(r >= 0.0) || !std::isfinite(r))
            throw InputError("sensors[" + std::to_string(i) + "]", number_text(r), ">= 0");
    }
}

void detail::check_back_drop(const BackCase& c, const BackDrop& drop, const std::string& item) {
    // Equal truth values mean both or neither: 0 and 0 gives false == false and throws, pressure
    // 0.7 with force 0 goes on. NaN counts as not given.
    if ((drop.pressure > 0.0) == (drop.force > 0.0))
        throw InputError(item, "", "pressure or force", item + " needs a pressure or a force (one of them)");
    positive(drop.pressure > 0.0 ? drop.pressure : drop.force, item + (drop.pressure > 0.0 ? ".pressure" : ".force"));
    // Deflections and sensors are paired by index in the fit, so the counts must agree before
    // anything is indexed.
    if (drop.deflections.size() != c.sensors.size())
        throw InputError(item + ".deflections", std::to_string(drop.deflections.size()) + " values",
                         std::to_string(c.sensors.size()) + " values (one per sensor)");
    // Zero is refused as well: the fit divides by each deflection for its start and its relative
    // error.
    for (std::size_t s = 0; s < drop.deflections.size(); ++s)
        positive(drop.deflections[s], item + ".deflections[" + std::to_string(s) + "]");
}

// An empty list of drops passes.
void check_back_case(const BackCase& c) {
    detail::check_back_structure(c);
    for (std::size_t d = 0; d < c.drops.size(); ++d) detail::check_back_drop(c, c.drops[d], "drops[" + std::to_string(d) + "]");
}

BackCase parse_back_case(const std::string& text) {
    const json root = parse_json(text, "the case");
    only_keys(root, "case", {"layers", "plate", "sensors", "drops"});
    BackCase c;

    c.layers = parse_layers(root);

    const json& plate = required(root, "plate", "case");
    only_keys(plate, "plate", {"radius"});
    c.plate_radius = number(required(plate, "radius", "plate"), "plate.radius");

    const json& sensors = required(root, "sensors", "case");
    if (!sensors.is_array()) throw InputError("sensors", shown(sensors), "a list of offsets");
    for (std::size_t i = 0; i < sensors.size(); ++i)
        c.sensors.push_back(number(sensors[i], "sensors[" + std::to_string(i) + "]"));

    const json& drops = required(root, "drops", "case");
    if (!drops.is_array()) throw InputError("drops", shown(drops), "a list of drops");
    for (std::size_t d = 0; d < drops.size(); ++d) {
        const std::string item = "drops[" + std::to_string(d) + "]";
        const json& in = drops[d];
        only_keys(in, item, {"id", "pressure", "force", "deflections"});
        BackDrop drop;
        if (in.contains("id")) {
            if (!in["id"].is_string()) throw InputError(item + ".id", shown(in["id"]), "a text");
            drop.id = in["id"].get<std::string>();
        } else {
            // Counted from 1, unlike the names in messages: without an id, drops[0] becomes "1".
            drop.id = std::to_string(d + 1);
        }
        // Tests the keys, not the values: "force": 0 beside a pressure is refused here, though
        // check_back_drop would accept those numbers. Neither key given is left to that check.
        if (in.contains("pressure") && in.contains("force"))
            throw InputError(item + ".force", shown(in["force"]), "absent when pressure is given",
                             item + " gives both pressure and force (one of them)");
        if (in.contains("pressure")) drop.pressure = number(in["pressure"], item + ".pressure");
        if (in.contains("force")) drop.force = number(in["force"], item + ".force");
        const json& deflections = required(in, "deflections", item);
        if (!deflections.is_array()) throw InputError(item + ".deflections", shown(deflections), "a list");
        for (std::size_t s = 0; s < deflections.size(); ++s)
            drop.deflections.push_back(
                number(deflections[s], item + ".deflections[" + std::to_string(s) + "]"));
        c.drops.push_back(std::move(drop));
    }
    check_back_case(c);
    return c;
}

// The keys plate, sensors and drops are allowed but their contents not read, so the text of a
// whole case also serves.
std::vector<BackLayer> parse_back_structure(const std::string& text) {
    const json root = parse_json(text, "the structure");
    only_keys(root, "structure", {"layers", "plate", "sensors", "drops"});
    BackCase c;
    c.layers = parse_layers(root);
    // The check demands a radius and a sensor; any valid ones do, since only the layers are
    // returned.
    c.plate_radius = 1.0;
    c.sensors = {0.0};
    check_back_case(c);
    return c.layers;
}

}  // namespace terl

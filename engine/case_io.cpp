/*
 * Reads a case from JSON text into checked structures, and writes cases and results as JSON or
 * CSV. read_case_json drives a CaseBuilder, which ends with either a tree or one stored error;
 * parse_case then walks the tree in the order layers, loads, points, names items by paths such as
 * layers[0].E, and hands each finished list to its check function. Wrong shape is refused here,
 * values out of range by those checks. Doubles are written through number17 so that they read back
 * equal, and parse_results takes the layout that results_json writes.
 */
#include "terl/case_io.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "case_json.hpp"
#include "terl/checks.hpp"

namespace terl {

using nlohmann::json;

// Position and detail are stored beside the composed message, so a caller can use them without
// taking the text apart.
CaseSyntaxError::CaseSyntaxError(int line, int column, const std::string& detail)
    : Error("malformed JSON at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + detail),
      line_(line), column_(column), detail_(detail) {}

// Seventeen significant digits restore any finite double exactly: 0.1 is written as
// 0.10000000000000001. Values must be finite for the output to be JSON, since %g writes the others
// as words.
std::string number17(double value) {
    char buffer[40];
    // Negative zero compares equal to 0.0, so the conditional replaces it and "0" is written, not
    // "-0".
    std::snprintf(buffer, sizeof buffer, "%.17g", value == 0.0 ? 0.0 : value);
    return buffer;
}

namespace {

constexpr std::size_t kLongestExcerpt = 40;  // characters of the input a message quotes
constexpr std::size_t kLongestItem = 80;     // characters of an item's path
constexpr std::size_t kDeepest = 64;         // levels of nesting a case may have

// At most `longest` bytes of text, cut at a character's start, with "..." when cut.
std::string excerpt(const std::string& text, std::size_t longest = kLongestExcerpt) {
    if (text.size() <= longest) return text;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back until it stands
    // at a first byte. If a two-byte character starts at byte 39, a limit of 40 gives end = 39 and
    // the whole character is dropped. The dots come on top of the limit.
    std::size_t end = longest;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
}

// A key as a path shows it: control characters written as JSON escapes, so that a message
// stays one line; cut to an excerpt.
std::string key_text(const std::string& key) {
    const bool plain = std::none_of(key.begin(), key.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20;
    });
    if (plain) return excerpt(key);
    // dump() escapes the key and puts it in quotes, which substr takes off again: a, newline, b
    // dumps to six characters and leaves the four of a\nb.
    const std::string quoted = json(key).dump();
    return excerpt(quoted.substr(1, quoted.size() - 2));
}

// Numbers go through number_text, so they look the same here as in the messages of the range
// checks. Other values appear as JSON, strings with their quotes.
std::string shown(const json& value) {
    return excerpt(value.is_number() ? number_text(value.get<double>()) : value.dump());
}

// Being noreturn lets callers such as member and list go on to use an iterator after the test that
// calls this, without a return of their own.
[[noreturn]] void fail(const std::string& item, const std::string& value, const std::string& allowed,
                       const std::string& message) {
    throw InputError(item, value, allowed, message);
}

// Throws at the first key outside the allowed set. The set is sorted, so the message lists known
// keys in that order, not as the caller wrote them: a layer's are E, interface, nu, thickness.
void only_keys(const json& object, const std::string& path, const std::set<std::string>& allowed) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (allowed.count(it.key())) continue;
        std::string list;
        for (const std::string& k : allowed) list += (list.empty() ? "" : ", ") + k;
        const std::string key = key_text(it.key());
        // The root has an empty path, and its keys are then named without a leading dot.
        const std::string item = excerpt(path.empty() ? key : path + "." + key, kLongestItem);
        fail(item, shown(it.value()), list, item + " is not a known key (known: " + list + ")");
    }
}

// Returns a reference into the tree, so the parsed root must outlive its use. A missing key has no
// value to quote, hence the empty strings.
const json& member(const json& object, const std::string& path, const char* key) {
    const auto it = object.find(key);
    const std::string item = path + "." + key;
    if (it == object.end()) fail(item, "", "", item + " is missing");
    return *it;
}

// Integers and fractions are both accepted and become doubles; a quoted "5" or a boolean is
// refused. Ranges are left to the check functions.
double number(const json& value, const std::string& item) {
    if (!value.is_number())
        fail(item, shown(value), "numbers", item + " = " + shown(value) + " is not a number");
    return value.get<double>();
}

const json& list(const json& root, const char* key) {
    const auto it = root.find(key);
    if (it == root.end()) fail(key, "", "", std::string(key) + " is missing");
    // An empty list passes here; check_layers, check_loads and check_points refuse it.
    if (!it->is_array())
        fail(key, shown(*it), "a list", std::string(key) + " = " + shown(*it) + " is not a list");
    return *it;
}

const json& entry(const json& array, std::size_t i, const std::string& path) {
    // The index is not tested by this operator, so callers must keep i below the array's size.
    const json& e = array[i];
    if (!e.is_object())
        fail(path, shown(e), "an object", path + " = " + shown(e) + " is not an object");
    return e;
}

std::string path_of(const char* key, std::size_t i) {
    return std::string(key) + "[" + std::to_string(i) + "]";
}

// Line and column (1-based) of a byte offset.
std::pair<int, int> position(const std::string& text, std::size_t byte) {
    int line = 1;
    int column = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

// A number literal's digits before its exponent hold something other than zeros.
bool nonzero_literal(const std::string& literal) {
    for (char c : literal) {
        // Digits of the exponent must not count: 0e5 is a true zero, while 1e-400 has a nonzero
        // digit before its e.
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

// Builds the document as nlohmann's own parser would, but refuses, by the item's path and
// with the number as written, what that parser would accept or abort on: nesting deeper
// than kDeepest (the messages and destructors of a deep tree recurse), a key twice in one
// object (the last would win silently), and numbers beyond a double or below its normal
// range (they turn into infinity or lose their value). The first refusal stops the parse.
class CaseBuilder : public nlohmann::json_sax<json> {
public:
    json root;
    // The handlers store their error here and return false, which ends the parse; read_case_json
    // throws it afterwards. As the first one stops everything, at most one of the two is set.
    std::optional<InputError> refused;
    std::optional<CaseSyntaxError> malformed;

    CaseBuilder(const std::string& text, const std::string& root_name) : text_(text), root_name_(root_name) {}

    bool null() override { return value(json(nullptr)); }
    bool boolean(bool b) override { return value(json(b)); }
    bool number_integer(number_integer_t n) override { return value(json(n)); }
    bool number_unsigned(number_unsigned_t n) override { return value(json(n)); }
    bool number_float(number_float_t x, const string_t& literal) override {
        // A result of 0 is accepted only if the literal itself was zero: 0.0 passes, 1e-400 does
        // not. Any other result must be a normal double, so 1e-310, which would be stored with
        // fewer digits, is refused too.
        if (x == 0.0 ? nonzero_literal(literal) : !std::isnormal(x)) {
            const std::string item = here();
            const std::string allowed = "0 or a magnitude of at least " + number_text(DBL_MIN);
            return refuse(InputError(item, excerpt(literal), allowed,
                                     item + " = " + excerpt(literal) + " is too close to 0 for a double (" +
                                         allowed + ")"));
        }
        return value(json(x));
    }
    bool string(string_t& s) override { return value(json(std::move(s))); }
    bool binary(binary_t&) override { return value(json()); }  // not in JSON text

    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override {
        Level& level = levels_.back();
        // Stored before the duplicate test because here() reads it: a second E in the first layer
        // is then reported as layers[0].E. Values are placed as soon as they start, so contains
        // also sees an earlier key whose value was a container.
        level.key = k;
        if (level.container->contains(k)) {
            const std::string item = here();
            return refuse(InputError(item, "", "each key once", item + " appears twice"));
        }
        return true;
    }

    bool parse_error(std::size_t byte, const std::string& token, const json::exception& e) override {
        if (e.id == 406) {  // a number beyond a double's range, as written
            const std::string item = here();
            return refuse(InputError(item, excerpt(token), "finite numbers",
                                     item + " = " + excerpt(token) + " is not a finite number"));
        }
        // nlohmann reports the byte just after the offending character.
        const auto [line, column] = position(text_, byte > 0 ? byte - 1 : 0);
        std::string detail = e.what();
        // The library's text opens with its exception's id and a position of its own. Cutting
        // after the first colon and space leaves the reason, as CaseSyntaxError puts the position
        // in front.
        const auto colon = detail.find(": ");
        if (colon != std::string::npos) detail = detail.substr(colon + 2);
        // The token read last can be a whole string of any length.
        const std::string last = "last read: '" + token + "'";
        // Only the quoted token is shortened; the words around it, such as what was expected
        // instead, stay whole.
        if (const auto at = detail.find(last); at != std::string::npos)
            detail.replace(at, last.size(), "last read: '" + excerpt(token) + "'");
        malformed.emplace(line, column, detail);
        return false;
    }

private:
    // One container that has been opened and not yet closed; levels_ holds them from the root
    // inwards.
    struct Level {
        // Points into the tree below root. It stays valid because only the innermost container
        // grows: a parent array can reallocate only after its child's level has been popped.
        // Adding to an outer container while an inner one is open would break this.
        json* container;
        std::string key;        // in an object: the key of the value being read
        std::size_t index = 0;  // in an array: the index of the value being read
    };

    // Path of the value being read, as the checks name items ("layers[0].E").
    std::string here() const {
        std::string path;
        // Levels holding the key layers, index 2 and the key E give layers[2].E. With no level
        // open, the value is the document itself and goes by root_name_.
        for (const Level& l : levels_) {
            if (l.container->is_array()) {
                path += '[';
                path += std::to_string(l.index);
                path += ']';
            } else {
                if (!path.empty()) path += '.';
                path += key_text(l.key);
            }
        }
        return path.empty() ? root_name_ : excerpt(path, kLongestItem);
    }

    bool refuse(InputError e) {
        refused.emplace(std::move(e));
        return false;
    }

    // Attaches a value to the innermost open container, or makes it the root if none is open. The
    // returned address is what open() needs to descend into a new container.
    json* place(json&& v) {
        if (levels_.empty()) {
            root = std::move(v);
            return &root;
        }
        Level& level = levels_.back();
        if (level.container->is_array()) {
            level.container->push_back(std::move(v));
            return &level.container->back();
        }
        // key() has already set this name and refused a repeat, so the assignment adds a member
        // and overwrites none.
        return &((*level.container)[level.key] = std::move(v));
    }

    bool value(json&& v) {
        place(std::move(v));
        // The index moves on only after the value is in place, so an error raised while reading an
        // element names that element and not the next.
        if (!levels_.empty() && levels_.back().container->is_array()) ++levels_.back().index;
        return true;
    }

    bool open(json&& empty) {
        // Tested before the new level is added: the 64th container still opens, the 65th is
        // refused, and here() gives the path of the one refused.
        if (levels_.size() == kDeepest) {
            const std::string item = here();
            return refuse(InputError(item, "", "at most " + std::to_string(kDeepest) + " levels of nesting",
                                     item + " is nested deeper than " + std::to_string(kDeepest) +
                                         " levels"));
        }
        // place() runs before the push, so the empty container lands in its parent; pushing first
        // would make the new level its own parent.
        levels_.push_back({place(std::move(empty)), "", 0});
        return true;
    }

    bool close() {
        levels_.pop_back();
        // The parent's index stood still while this container was being filled, which kept the
        // paths inside it right; it advances now that the element is complete.
        if (!levels_.empty() && levels_.back().container->is_array()) ++levels_.back().index;
        return true;
    }

    // A reference, used to turn byte offsets into positions, so the text must outlive the builder.
    const std::string& text_;
    const std::string root_name_;
    std::vector<Level> levels_;
};

}  // namespace

namespace detail {

json read_case_json(const std::string& text, const std::string& root) {
    CaseBuilder builder(text, root);
    // Returns false whenever a handler did, so the reason is looked up in the builder. The last
    // throw covers a stop that left neither error behind.
    if (!json::sax_parse(text, &builder)) {
        if (builder.refused) throw *builder.refused;
        if (builder.malformed) throw *builder.malformed;
        throw CaseSyntaxError(1, 1, root + " could not be read");
    }
    // A member is not moved by a plain return; without std::move the whole tree would be copied.
    return std::move(builder.root);
}

}  // namespace detail

Case parse_case(const std::string& text) {
    const json root = detail::read_case_json(text, "the case");
    if (!root.is_object()) fail("", shown(root), "an object", "the case is not a JSON object");
    // Unknown keys are looked for before required ones, so a misspelt "layer" is reported as
    // unknown rather than as a missing "layers".
    only_keys(root, "", {"layers", "loads", "points"});

    Case c;
    const json& layers = list(root, "layers");
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::string path = path_of("layers", i);
        const json& l = entry(layers, i, path);
        // The last layer has neither thickness nor interface, and giving either is refused as an
        // unknown key. A single layer counts as the last.
        const bool bottom = i + 1 == layers.size();
        only_keys(l, path, bottom ? std::set<std::string>{"E", "nu"}
                                  : std::set<std::string>{"E", "nu", "thickness", "interface"});
        Layer layer;
        layer.E = number(member(l, path, "E"), path + ".E");
        layer.nu = number(member(l, path, "nu"), path + ".nu");
        if (!bottom) {
            layer.thickness = number(member(l, path, "thickness"), path + ".thickness");
            // The interface may be left out, and the Layer's default then stands. A value that is
            // not a string equals neither word and ends in fail.
            if (const auto it = l.find("interface"); it != l.end()) {
                const std::string item = path + ".interface";
                const std::string allowed = "\"bonded\" or \"frictionless\"";
                if (*it == "bonded") layer.interface = Interface::bonded;
                else if (*it == "frictionless") layer.interface = Interface::frictionless;
                else fail(item, shown(*it), allowed, item + " = " + shown(*it) + " is outside " + allowed);
            }
        }
        c.layers.push_back(layer);
    }
    // Runs before the loads are read, so a bad layer is reported ahead of any fault in loads or
    // points.
    check_layers(c.layers);

    const json& loads = list(root, "loads");
    for (std::size_t i = 0; i < loads.size(); ++i) {
        const std::string path = path_of("loads", i);
        const json& l = entry(loads, i, path);
        only_keys(l, path, {"x", "y", "force", "radius", "pressure"});
        CircularLoad in;
        in.x = number(member(l, path, "x"), path + ".x");
        in.y = number(member(l, path, "y"), path + ".y");
        const bool force = l.contains("force");
        const bool radius = l.contains("radius");
        // Equal flags mean that both keys are present or both absent; either way the contact size
        // is not settled by exactly one of them.
        if (force == radius) {
            const std::string allowed = "exactly one of force and radius";
            fail(path, force ? "both" : "neither", allowed,
                 path + " has " + (force ? "both force and radius" : "neither force nor radius") +
                     "; give exactly one of them");
        }
        in.pressure = number(member(l, path, "pressure"), path + ".pressure");
        if (force) {
            in.force = number(l["force"], path + ".force");
            // Checked while the key used in the text is still known: a force of 0 is refused here
            // as loads[i].force, before check_loads picks its branch from the struct.
            check_force_and_pressure(int(i), in.force, in.pressure);
        } else {
            in.radius = number(l["radius"], path + ".radius");
        }
        c.loads.push_back(in);
    }
    check_loads(c.loads);

    const json& points = list(root, "points");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string path = path_of("points", i);
        const json& p = entry(points, i, path);
        only_keys(p, path, {"x", "y", "z"});
        // A point's layer cannot be given in the text: the key is refused above and the member
        // keeps its default.
        c.points.push_back({number(member(p, path, "x"), path + ".x"),
                            number(member(p, path, "y"), path + ".y"),
                            number(member(p, path, "z"), path + ".z")});
    }
    check_points(c.points);
    return c;
}

// Writes the form parse_case accepts: thickness and interface for all layers but the last, and one
// of force and radius for each load. No ranges are checked on the way out.
std::string case_json(const Case& c) {
    std::ostringstream o;
    o << "{\"layers\": [";
    for (std::size_t i = 0; i < c.layers.size(); ++i) {
        const Layer& l = c.layers[i];
        o << (i ? ",\n            " : "") << "{\"E\": " << number17(l.E) << ", \"nu\": " << number17(l.nu);
        if (i + 1 < c.layers.size()) {
            o << ", \"thickness\": " << number17(l.thickness) << ", \"interface\": \""
              << (l.interface == Interface::bonded ? "bonded" : "frictionless") << "\"";
        }
        o << "}";
    }
    o << "],\n \"loads\":  [";
    for (std::size_t i = 0; i < c.loads.size(); ++i) {
        const CircularLoad& l = c.loads[i];
        o << (i ? ",\n            " : "") << "{\"x\": " << number17(l.x) << ", \"y\": " << number17(l.y)
          << (l.given_by_force() ? ", \"force\": " : ", \"radius\": ")
          << number17(l.given_by_force() ? l.force : l.radius) << ", \"pressure\": " << number17(l.pressure)
          << "}";
    }
    o << "],\n \"points\": [";
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        const Point& p = c.points[i];
        o << (i ? ",\n            " : "") << "{\"x\": " << number17(p.x) << ", \"y\": " << number17(p.y)
          << ", \"z\": " << number17(p.z) << "}";
    }
    o << "]}\n";
    return o.str();
}

namespace {

void tensor_json(std::ostringstream& o, const Tensor& t) {
    o << "{\"xx\": " << number17(t.xx) << ", \"yy\": " << number17(t.yy) << ", \"zz\": " << number17(t.zz)
      << ", \"xy\": " << number17(t.xy) << ", \"xz\": " << number17(t.xz) << ", \"yz\": " << number17(t.yz)
      << "}";
}

}  // namespace

// The key names must stay in step with parse_results, which looks up each of them. An empty vector
// gives an empty results list.
std::string results_json(const std::vector<PointResult>& results) {
    std::ostringstream o;
    o << "{\"results\": [";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const PointResult& r = results[i];
        o << (i ? ",\n  " : "\n  ") << "{\"x\": " << number17(r.point.x) << ", \"y\": " << number17(r.point.y)
          << ", \"z\": " << number17(r.point.z) << ", \"layer\": " << r.layer << ",\n   \"stress\": ";
        tensor_json(o, r.stress);
        o << ",\n   \"strain\": ";
        tensor_json(o, r.strain);
        o << ",\n   \"displacement\": {\"x\": " << number17(r.displacement.x)
          << ", \"y\": " << number17(r.displacement.y) << ", \"z\": " << number17(r.displacement.z)
          << "},\n   \"principal_stress\": [" << number17(r.principal_stress[0]) << ", "
          << number17(r.principal_stress[1]) << ", " << number17(r.principal_stress[2]) << "]}";
    }
    o << "\n]}\n";
    return o.str();
}

std::string results_csv(const std::vector<PointResult>& results) {
    std::ostringstream o;
    o << "x,y,z,layer,stress_xx,stress_yy,stress_zz,stress_xy,stress_xz,stress_yz,"
         "strain_xx,strain_yy,strain_zz,strain_xy,strain_xz,strain_yz,"
         "displacement_x,displacement_y,displacement_z,principal_stress_1,principal_stress_2,"
         "principal_stress_3\n";
    for (const PointResult& r : results) {
        // The order must match the header above: four leading columns and these 18 values make its
        // 22 columns.
        const double v[] = {r.stress.xx, r.stress.yy, r.stress.zz, r.stress.xy, r.stress.xz, r.stress.yz,
                            r.strain.xx, r.strain.yy, r.strain.zz, r.strain.xy, r.strain.xz, r.strain.yz,
                            r.displacement.x, r.displacement.y, r.displacement.z,
                            r.principal_stress[0], r.principal_stress[1], r.principal_stress[2]};
        o << number17(r.point.x) << ',' << number17(r.point.y) << ',' << number17(r.point.z) << ','
          << r.layer;
        for (double x : v) o << ',' << number17(x);
        o << '\n';
    }
    return o.str();
}

// Reads with the library's plain parser, so CaseBuilder's refusals do not apply. A missing key or
// a wrong type throws from at() or get(), and no partial list is returned; extra keys are ignored.
std::vector<PointResult> parse_results(const std::string& text) {
    try {
        const json root = json::parse(text);
        std::vector<PointResult> out;
        const auto tensor = [](const json& j) {
            return Tensor{j.at("xx").get<double>(), j.at("yy").get<double>(), j.at("zz").get<double>(),
                          j.at("xy").get<double>(), j.at("xz").get<double>(), j.at("yz").get<double>()};
        };
        for (const json& r : root.at("results")) {
            PointResult p;
            p.point = {r.at("x").get<double>(), r.at("y").get<double>(), r.at("z").get<double>()};
            p.layer = r.at("layer").get<int>();
            p.stress = tensor(r.at("stress"));
            p.strain = tensor(r.at("strain"));
            const json& d = r.at("displacement");
            p.displacement = {d.at("x").get<double>(), d.at("y").get<double>(), d.at("z").get<double>()};
            const json& s = r.at("principal_stress");
            p.principal_stress = {s.at(0).get<double>(), s.at(1).get<double>(), s.at(2).get<double>()};
            out.push_back(p);
        }
        return out;
    } catch (const json::exception& e) {
        // The JSON library's own words, under the library's one error type.
        throw Error(std::string("results could not be read: ") + e.what());
    }
}

}  // namespace terl

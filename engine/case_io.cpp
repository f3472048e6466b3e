#include "terl/case_io.hpp"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "terl/checks.hpp"

namespace terl {

using nlohmann::json;

CircularLoad LoadInput::load() const {
    if (by_force) return load_from_force(x, y, force, pressure);
    return {x, y, radius, pressure};
}

std::vector<CircularLoad> Case::circular_loads() const {
    std::vector<CircularLoad> out;
    for (const LoadInput& l : loads) out.push_back(l.load());
    return out;
}

CaseSyntaxError::CaseSyntaxError(int line, int column, const std::string& detail)
    : std::runtime_error("malformed JSON at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + detail),
      line_(line), column_(column), detail_(detail) {}

std::string number17(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value == 0.0 ? 0.0 : value);
    return buffer;
}

namespace {

std::string shown(const json& value) { return value.is_number() ? number_text(value.get<double>()) : value.dump(); }

[[noreturn]] void fail(const std::string& item, const std::string& value, const std::string& allowed,
                       const std::string& message) {
    throw InputError(item, value, allowed, message);
}

void only_keys(const json& object, const std::string& path, const std::set<std::string>& allowed) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (allowed.count(it.key())) continue;
        std::string list;
        for (const std::string& k : allowed) list += (list.empty() ? "" : ", ") + k;
        const std::string item = path.empty() ? it.key() : path + "." + it.key();
        fail(item, shown(it.value()), list, item + " is not a known key (known: " + list + ")");
    }
}

const json& member(const json& object, const std::string& path, const char* key) {
    const auto it = object.find(key);
    const std::string item = path + "." + key;
    if (it == object.end()) fail(item, "", "", item + " is missing");
    return *it;
}

double number(const json& value, const std::string& item) {
    if (!value.is_number())
        fail(item, value.dump(), "numbers", item + " = " + value.dump() + " is not a number");
    return value.get<double>();
}

const json& list(const json& root, const char* key) {
    const auto it = root.find(key);
    if (it == root.end()) fail(key, "", "", std::string(key) + " is missing");
    if (!it->is_array())
        fail(key, it->dump(), "a list", std::string(key) + " = " + it->dump() + " is not a list");
    return *it;
}

const json& entry(const json& array, std::size_t i, const std::string& path) {
    const json& e = array[i];
    if (!e.is_object())
        fail(path, e.dump(), "an object", path + " = " + e.dump() + " is not an object");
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

}  // namespace

Case parse_case(const std::string& text) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        // nlohmann reports the byte just after the offending character.
        const std::size_t byte = e.byte > 0 ? e.byte - 1 : 0;
        const auto [line, column] = position(text, byte);
        std::string detail = e.what();
        const auto colon = detail.find(": ");
        if (colon != std::string::npos) detail = detail.substr(colon + 2);
        throw CaseSyntaxError(line, column, detail);
    }
    if (!root.is_object()) fail("", root.dump(), "an object", "the case is not a JSON object");
    only_keys(root, "", {"layers", "loads", "points"});

    Case c;
    const json& layers = list(root, "layers");
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::string path = path_of("layers", i);
        const json& l = entry(layers, i, path);
        const bool bottom = i + 1 == layers.size();
        only_keys(l, path, bottom ? std::set<std::string>{"E", "nu"}
                                  : std::set<std::string>{"E", "nu", "thickness", "interface"});
        Layer layer;
        layer.E = number(member(l, path, "E"), path + ".E");
        layer.nu = number(member(l, path, "nu"), path + ".nu");
        if (!bottom) {
            layer.thickness = number(member(l, path, "thickness"), path + ".thickness");
            if (const auto it = l.find("interface"); it != l.end()) {
                const std::string item = path + ".interface";
                const std::string allowed = "\"bonded\" or \"frictionless\"";
                if (*it == "bonded") layer.interface = Interface::bonded;
                else if (*it == "frictionless") layer.interface = Interface::frictionless;
                else fail(item, it->dump(), allowed, item + " = " + it->dump() + " is outside " + allowed);
            }
        }
        c.layers.push_back(layer);
    }
    check_layers(c.layers);

    const json& loads = list(root, "loads");
    for (std::size_t i = 0; i < loads.size(); ++i) {
        const std::string path = path_of("loads", i);
        const json& l = entry(loads, i, path);
        only_keys(l, path, {"x", "y", "force", "radius", "pressure"});
        LoadInput in;
        in.x = number(member(l, path, "x"), path + ".x");
        in.y = number(member(l, path, "y"), path + ".y");
        const bool force = l.contains("force");
        const bool radius = l.contains("radius");
        if (force == radius) {
            const std::string allowed = "exactly one of force and radius";
            fail(path, force ? "both" : "neither", allowed,
                 path + " has " + (force ? "both force and radius" : "neither force nor radius") +
                     "; give exactly one of them");
        }
        in.by_force = force;
        in.pressure = number(member(l, path, "pressure"), path + ".pressure");
        if (force) {
            in.force = number(l["force"], path + ".force");
            check_force_and_pressure(int(i), in.force, in.pressure);
        } else {
            in.radius = number(l["radius"], path + ".radius");
        }
        c.loads.push_back(in);
    }
    check_loads(c.circular_loads());

    const json& points = list(root, "points");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string path = path_of("points", i);
        const json& p = entry(points, i, path);
        only_keys(p, path, {"x", "y", "z"});
        c.points.push_back({number(member(p, path, "x"), path + ".x"),
                            number(member(p, path, "y"), path + ".y"),
                            number(member(p, path, "z"), path + ".z")});
    }
    check_points(c.points);
    return c;
}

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
        const LoadInput& l = c.loads[i];
        o << (i ? ",\n            " : "") << "{\"x\": " << number17(l.x) << ", \"y\": " << number17(l.y)
          << (l.by_force ? ", \"force\": " : ", \"radius\": ")
          << number17(l.by_force ? l.force : l.radius) << ", \"pressure\": " << number17(l.pressure)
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

std::vector<PointResult> parse_results(const std::string& text) {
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
}

}  // namespace terl

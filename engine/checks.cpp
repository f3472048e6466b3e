/*
 * Holds the range rules for layers, loads, points and options, and the errors and number text that
 * report them. Each check walks its list in order and throws an InputError at the first value
 * outside its range, naming it by a path such as loads[1].radius. They work on the structs alone,
 * so they serve parsed and directly built input alike.
 */
#include "terl/checks.hpp"

#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "shortest_number.hpp"

namespace terl {

// Composes the standard sentence, for example "layers[0].E = -1 is outside E > 0", and also keeps
// its three parts apart.
InputError::InputError(std::string item, std::string value, std::string allowed)
    : Error(item + " = " + value + " is outside " + allowed, item, value, allowed) {}

InputError::InputError(std::string item, std::string value, std::string allowed,
                       const std::string& message)
    : Error(message, std::move(item), std::move(value), std::move(allowed)) {}

std::string number_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // Without a precision, to_chars writes the shortest text that reads back to the same double,
    // so 0.1 stays 0.1. It adds no terminating null, hence the length taken from result.ptr.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
#else
    return detail::shortest_number(value);
#endif
}

namespace {

std::string path(const char* list, std::size_t index, const char* field) {
    return std::string(list) + "[" + std::to_string(index) + "]." + field;
}

void require(bool ok, const std::string& item, double value, const char* allowed) {
    if (!ok) throw InputError(item, number_text(value), allowed);
}

void require_entries(std::size_t count, const char* item, const char* what) {
    if (count == 0)
        throw InputError(item, "[]", std::string("at least one ") + what,
                         std::string(item) + " is empty; at least one " + what + " is needed");
}

}  // namespace

void check_layers(const std::vector<Layer>& layers) {
    require_entries(layers.size(), "layers", "layer");
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Layer& l = layers[i];
        // An infinite value would pass E > 0, so finiteness is tested as well; NaN fails either
        // way.
        require(std::isfinite(l.E) && l.E > 0.0, path("layers", i, "E"), l.E, "E > 0");
        require(std::isfinite(l.nu) && l.nu > -1.0 && l.nu <= 0.5, path("layers", i, "nu"),
                l.nu, "-1 < nu <= 0.5");
        // The last layer's thickness is not looked at, whatever it holds.
        if (i + 1 < layers.size())
            require(std::isfinite(l.thickness) && l.thickness > 0.0,
                    path("layers", i, "thickness"), l.thickness, "thickness > 0");
    }
}

void check_loads(const std::vector<CircularLoad>& loads) {
    require_entries(loads.size(), "loads", "load");
    for (std::size_t i = 0; i < loads.size(); ++i) {
        const CircularLoad& l = loads[i];
        require(std::isfinite(l.x), path("loads", i, "x"), l.x, "finite numbers");
        require(std::isfinite(l.y), path("loads", i, "y"), l.y, "finite numbers");
        if (l.given_by_force()) {
            // With a force given, the radius must be left at 0; any other value counts as giving
            // both.
            if (l.radius != 0.0) {
                const std::string item = "loads[" + std::to_string(i) + "]";
                throw InputError(item, "both", "exactly one of force and radius",
                                 item + " has both force and radius; give exactly one of them");
            }
            check_force_and_pressure(int(i), l.force, l.pressure);
            // The pressure was checked together with the force, so the tests below are for loads
            // given by radius.
            continue;
        }
        require(std::isfinite(l.radius) && l.radius > 0.0, path("loads", i, "radius"), l.radius,
                "radius > 0");
        require(std::isfinite(l.pressure) && l.pressure > 0.0, path("loads", i, "pressure"),
                l.pressure, "pressure > 0");
    }
}

void check_force_and_pressure(int index, double force, double pressure) {
    require(std::isfinite(force) && force > 0.0, path("loads", std::size_t(index), "force"),
            force, "force > 0");
    require(std::isfinite(pressure) && pressure > 0.0,
            path("loads", std::size_t(index), "pressure"), pressure, "pressure > 0");
    // Each may be fine alone and their quotient still not fit a double.
    const double radius = std::sqrt(force / (std::numbers::pi * pressure));
    // A force of 1e-300 with a pressure of 1e300 makes the quotient underflow to 0, and the
    // reverse makes it infinite; both are refused under the force's path.
    if (!(std::isfinite(radius) && radius > 0.0)) {
        const std::string item = path("loads", std::size_t(index), "force");
        throw InputError(item, number_text(force), "a finite contact radius above 0",
                         item + " = " + number_text(force) + " with pressure = " + number_text(pressure) +
                             " gives a contact radius of " + number_text(radius) +
                             " mm; force and pressure must give a finite radius above 0");
    }
}

void check_points(const std::vector<Point>& points) {
    require_entries(points.size(), "points", "point");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        require(std::isfinite(p.x), path("points", i, "x"), p.x, "finite numbers");
        require(std::isfinite(p.y), path("points", i, "y"), p.y, "finite numbers");
        require(std::isfinite(p.z) && p.z >= 0.0, path("points", i, "z"), p.z, "z >= 0");
        // Only the lower bound can be tested, as the number of layers is not known here.
        if (p.layer < 0)
            throw InputError(path("points", i, "layer"), std::to_string(p.layer), "layer >= 0");
    }
}

void check_options(const EngineOptions& options) {
    // Both bounds are allowed values. NaN fails the comparisons and is refused.
    require(options.tolerance >= 1e-10 && options.tolerance <= 1e-2, "tolerance",
            options.tolerance, "1e-10 <= tolerance <= 1e-2");
}

}  // namespace terl

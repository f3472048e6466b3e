#include "input_checks.hpp"

#include <charconv>
#include <limits>
#include <string>

#include "error_stop.hpp"
#include "point_geometry.hpp"

namespace {

// Shortest text that reads back as the same single-precision value.
std::string value_text(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string indexed(const char* table, int i) {
    return std::string(table) + "(" + std::to_string(i) + ")";
}

[[noreturn]] void outside_stop(const std::string& item, const std::string& value,
                               const std::string& range, const char* file) {
    error_stop(item + " = " + value + " is outside " + range + ", file \"" + file + "\"",
               StopStatus::BadInput);
}

// item names the value in the message ("H(2)"), name the quantity in its range ("H").
void require_positive(const std::string& item, const char* name, const float& value,
                      const char* unit) {
    if (!(value > 0.0f)) {
        outside_stop(item, value_text(value), "the range " + std::string(name) + " > 0 " + unit,
                     kDeckFile);
    }
}

void require_not_negative(const char* table, int i, const float& value) {
    if (value < 0.0f) {
        outside_stop(indexed(table, i), value_text(value),
                     "the range " + std::string(table) + " >= 0 mm", kDeckFile);
    }
}

}  // namespace

void check_layer_count(const int& NL) {
    if (NL < 2 || NL > kSolverLayers) {
        outside_stop("NL", std::to_string(NL), "the range 2 to " + std::to_string(kSolverLayers),
                     kDeckFile);
    }
}

void check_gauss_count(const int& s, const GaussCounts& NG) {
    const int count = NG(s);
    if (count < 2 || count > kGaussNodes || count % 2 != 0) {
        outside_stop(indexed("NG", s), std::to_string(count),
                     "the even counts 2 to " + std::to_string(kGaussNodes), kGaussFile);
    }
}

void check_gauss_abscissa(const int& j, const int& s, const GaussTable& XG) {
    const float x = XG(j, s);
    if (!(x > -1.0f && x < 1.0f)) {
        outside_stop("XG(" + std::to_string(j) + "," + std::to_string(s) + ")", value_text(x),
                     "the range -1 < XG < 1", kGaussFile);
    }
}

void check_point_count(const int& NP) {
    if (NP < 0 || NP > kPointCapacity) {
        outside_stop("NP", std::to_string(NP), "the range 0 to " + std::to_string(kPointCapacity),
                     kDeckFile);
    }
}

void check_layers_and_load(const int& NL, const LayerTable& E, const LayerTable& PR,
                           const LayerTable& H, const float& LOAD, const float& Q) {
    for (int i = 1; i <= NL; ++i) require_positive(indexed("E", i), "E", E(i), "MPa");
    for (int i = 1; i <= NL; ++i) {
        if (!(PR(i) > -1.0f && PR(i) <= 0.5f)) {
            outside_stop(indexed("PR", i), value_text(PR(i)), "the range -1 < PR <= 0.5", kDeckFile);
        }
    }
    for (int i = 1; i <= NL - 1; ++i) require_positive(indexed("H", i), "H", H(i), "mm");
    require_positive("LOAD", "LOAD", LOAD, "N");
    require_positive("Q", "Q", Q, "MPa");
    // A quotient beyond the single-precision range leaves no usable radius.
    float RADIUS = 0.0f;
    contact_radius(LOAD, Q, RADIUS);
    if (!(RADIUS >= std::numeric_limits<float>::min() &&
          RADIUS <= std::numeric_limits<float>::max())) {
        outside_stop("contact radius sqrt(LOAD/(pi*Q))", value_text(RADIUS),
                     "the range " + value_text(std::numeric_limits<float>::min()) + " to " +
                         value_text(std::numeric_limits<float>::max()) + " mm",
                     kDeckFile);
    }
}

void check_points(const int& NP, const PointTable& ZLIST, const PointTable& RLIST,
                  const int& NL, const LayerTable& H, const int& wheels) {
    int rows_per_wheel = 0;
    for (int i = 1; i <= NP; ++i) {
        require_not_negative("ZLIST", i, ZLIST(i));
        require_not_negative("RLIST", i, RLIST(i));
        int LAY = 0;
        bool found = false;
        bool on_interface = false;
        find_layer(ZLIST(i), NL, H, LAY, found, on_interface);
        if (!found) {
            error_stop(indexed("ZLIST", i) + " = " + value_text(ZLIST(i)) +
                           " lies in no layer: it is closer to an interface than single"
                           " precision resolves, file \"" + kDeckFile + "\"",
                       StopStatus::BadInput);
        }
        rows_per_wheel += on_interface ? 2 : 1;
    }
    const int rows = rows_per_wheel * wheels;
    if (rows > kRowKinds) {
        outside_stop("result rows", std::to_string(rows),
                     "the limit of " + std::to_string(kRowKinds) + " rows (the row-kind list)", kDeckFile);
    }
}

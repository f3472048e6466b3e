// Back-calculation results as JSON and CSV, numbers with 17 significant digits; an infinite
// interval end is null in JSON and empty in CSV.

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "terl/backcalc.hpp"
#include "terl/case_io.hpp"

namespace terl {
namespace {

using json = nlohmann::ordered_json;

// Writes the fitted results as a JSON document or as a CSV table with one row per drop, both in
// the order given. JSON keeps each result's lists at their own length; the CSV is as wide as the
// longest lists, and shorter results are padded with empty fields so that the columns line up. The
// CSV header and the row loop append their fields separately, so a change to one needs the same
// change in the other.
json number_or_null(double x) { return std::isfinite(x) ? json(x) : json(nullptr); }

// Quotes only where a comma, quote or line break requires it, doubling inner quotes: a,"b" becomes
// "a,""b""".
std::string csv_text(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

std::string csv_number(double x) { return std::isfinite(x) ? number17(x) : std::string(); }

}  // namespace

std::string back_results_json(const std::vector<BackResult>& results) {
    json list = json::array();
    for (const BackResult& r : results) {
        json interval = json::array();
        // Each braced pair becomes a two-element array: an interval from 0 to infinity is written
        // [0.0, null].
        for (const auto& [low, high] : r.E_interval) interval.push_back({number_or_null(low), number_or_null(high)});
        json at_bound = json::array();
        for (bool b : r.at_bound) at_bound.push_back(b);
        list.push_back({{"id", r.id},
                        {"E", r.E},
                        {"rms_percent", r.rms_percent},
                        {"residuals_um", r.residuals_um},
                        {"computed_um", r.computed_um},
                        {"converged", r.converged},
                        {"iterations", r.iterations},
                        {"E_interval", interval},
                        {"at_bound", at_bound}});
    }
    // nlohmann writes doubles with the shortest text that reads back the same.
    return json{{"results", list}}.dump(2) + "\n";
}

std::string back_results_csv(const std::vector<BackResult>& results) {
    // No results leave both counts at 0, and the output is just the header
    // id,rms_percent,converged,iterations.
    std::size_t layers = 0, sensors = 0;
    for (const BackResult& r : results) {
        layers = std::max(layers, r.E.size());
        sensors = std::max(sensors, r.residuals_um.size());
    }
    // Fields are appended one by one: each after its comma.
    std::string out = "id";
    const auto field = [&out](const std::string& text) {
        out += ',';
        out += text;
    };
    const auto numbered = [](const char* head, std::size_t i, const char* tail) {
        std::string name = head;
        name += std::to_string(i);
        name += tail;
        return name;
    };
    // Columns count from 1, the vectors from 0: E1 holds r.E[0].
    for (std::size_t i = 1; i <= layers; ++i) field(numbered("E", i, ""));
    // The bounds follow after all the moduli; two layers give E1,E2,E1_low,E1_high,E2_low,E2_high.
    for (std::size_t i = 1; i <= layers; ++i) {
        field(numbered("E", i, "_low"));
        field(numbered("E", i, "_high"));
    }
    field("rms_percent");
    field("converged");
    field("iterations");
    // The sign is the one fit_drop stores: measured minus computed.
    for (std::size_t s = 1; s <= sensors; ++s) field(numbered("residual", s, "_um"));
    out += '\n';
    for (const BackResult& r : results) {
        out += csv_text(r.id);
        // With three layer columns and a result of two layers, the third field is empty but its
        // comma is still written.
        for (std::size_t i = 0; i < layers; ++i) field(i < r.E.size() ? csv_number(r.E[i]) : std::string());
        for (std::size_t i = 0; i < layers; ++i) {
            // Tested on its own because the column count comes from E, not from E_interval.
            const bool known = i < r.E_interval.size();
            field(known ? csv_number(r.E_interval[i][0]) : std::string());
            field(known ? csv_number(r.E_interval[i][1]) : std::string());
        }
        field(csv_number(r.rms_percent));
        field(r.converged ? "true" : "false");
        field(std::to_string(r.iterations));
        for (std::size_t s = 0; s < sensors; ++s)
            field(s < r.residuals_um.size() ? csv_number(r.residuals_um[s]) : std::string());
        out += '\n';
    }
    return out;
}

}  // namespace terl

/*
 * Turns an engine result into the numbers a picture shows. Each entry pairs a title and a unit
 * with a captureless lambda that picks one component out of a terl::PointResult and scales it to
 * that unit. Depth profiles take a whole list, while a plan view looks up a single entry by its
 * command-line name. The names and the tensor table are tied by position alone, so an entry added,
 * removed or moved in one must change at the same place in the other.
 */
#include "responses.hpp"

#include <array>
#include <utility>

namespace {

// Strains are taken as plain ratios and shown in microstrain: 0.00015 becomes 150 µε.
constexpr double kMicro = 1e6;

// Built on the first call and kept until the program ends, which is what lets response_named hand
// out pointers into it.
const std::vector<Response>& tensor_table() {
    static const std::vector<Response> table = {
        {"stress xx", "MPa", [](const terl::PointResult& r) { return r.stress.xx; }},
        {"stress yy", "MPa", [](const terl::PointResult& r) { return r.stress.yy; }},
        {"stress zz", "MPa", [](const terl::PointResult& r) { return r.stress.zz; }},
        {"stress xy", "MPa", [](const terl::PointResult& r) { return r.stress.xy; }},
        {"stress xz", "MPa", [](const terl::PointResult& r) { return r.stress.xz; }},
        {"stress yz", "MPa", [](const terl::PointResult& r) { return r.stress.yz; }},
        {"strain xx", "µε", [](const terl::PointResult& r) { return kMicro * r.strain.xx; }},
        {"strain yy", "µε", [](const terl::PointResult& r) { return kMicro * r.strain.yy; }},
        {"strain zz", "µε", [](const terl::PointResult& r) { return kMicro * r.strain.zz; }},
        {"strain xy", "µε", [](const terl::PointResult& r) { return kMicro * r.strain.xy; }},
        {"strain xz", "µε", [](const terl::PointResult& r) { return kMicro * r.strain.xz; }},
        {"strain yz", "µε", [](const terl::PointResult& r) { return kMicro * r.strain.yz; }},
        {"displacement x", "mm", [](const terl::PointResult& r) { return r.displacement.x; }},
        {"displacement y", "mm", [](const terl::PointResult& r) { return r.displacement.y; }},
        {"displacement z", "mm", [](const terl::PointResult& r) { return r.displacement.z; }},
    };
    return table;
}

// Command-line names of the tensor table's entries, in its order.
constexpr std::array<const char*, 15> kNames = {
    "xx",        "yy",        "zz",        "xy",        "xz",        "yz",     "strain_xx", "strain_yy",
    "strain_zz", "strain_xy", "strain_xz", "strain_yz", "disp_x",    "disp_y", "disp_z"};

}  // namespace

std::vector<Response> classic_responses() {
    return {
        {"SigmaZ", "MPa", [](const terl::PointResult& r) { return r.stress.zz; }},
        {"SigmaR", "MPa", [](const terl::PointResult& r) { return r.stress.xx; }},
        {"SigmaT", "MPa", [](const terl::PointResult& r) { return r.stress.yy; }},
        {"TaoRZ", "MPa", [](const terl::PointResult& r) { return r.stress.xz; }},
        {"DispZ", "mm", [](const terl::PointResult& r) { return r.displacement.z; }},
        {"epZ", "µε", [](const terl::PointResult& r) { return kMicro * r.strain.zz; }},
        {"epR", "µε", [](const terl::PointResult& r) { return kMicro * r.strain.xx; }},
        {"epT", "µε", [](const terl::PointResult& r) { return kMicro * r.strain.yy; }},
    };
}

std::vector<Response> tensor_responses() { return tensor_table(); }

const Response* response_named(const std::string& name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // The first six entries are the stresses, so only they answer to a longer form as well:
        // "stress_xz" matches at i = 4, but "stress_disp_x" matches nothing.
        if (name == kNames[i] || (i < 6 && name == std::string("stress_") + kNames[i]))
            return &tensor_table()[i];
    }
    return nullptr;
}

std::string response_names() {
    std::string text;
    // The text is empty only before the first name, so the separator goes between names and not in
    // front.
    for (const char* n : kNames) text += (text.empty() ? "" : ", ") + std::string(n);
    return text;
}

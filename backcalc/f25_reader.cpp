// Reading the drops of an F25 deflection file: the geometry line (5020), the stations (5301)
// and every drop line (a code below 5000); other codes are skipped.

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "terl/backcalc.hpp"

namespace terl {
namespace {

// Strips blanks and double quotes in any mix, so a field holding only these comes back empty. The
// carriage return of a CRLF line goes from the end only. The result is a view into the caller's
// text and owns nothing.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '"' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Always gives at least one field, so f[0] exists even on a line without commas. Empty fields keep
// their place: "5020,,200" gives three, the middle one empty, so positions stay fixed.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        out.push_back(trimmed(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

bool no_data(std::string_view field) { return field.empty() || field == "N0"; }

// True only if the whole field is one finite number: "12mm" fails because the end is not reached.
// from_chars takes no leading plus, hence its removal, and it does accept "inf" and "nan", hence
// the isfinite test.
bool parse_number(std::string_view field, double& value) {
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() && std::isfinite(value);
}

[[noreturn]] void malformed(int line, const std::string& text, const std::string& what) {
    // 37 characters and three dots keep a long text within 40.
    std::string shown = text.size() > 40 ? text.substr(0, 37) + "..." : text;
    for (char& ch : shown)
        if (static_cast<unsigned char>(ch) < 0x20) ch = '?';  // the message stays one line
    throw InputError("line " + std::to_string(line), shown, what,
                     "line " + std::to_string(line) + ": expected " + what + ", found \"" + shown + "\"");
}

}  // namespace

// One pass, with the geometry and the current station carried from line to line. The first
// malformed line throws, so the caller never gets a partly read file.
F25File read_f25(const std::string& text) {
    F25File file;
    bool geometry = false;
    std::string station;
    std::size_t begin = 0;
    int line_number = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + begin, end - begin);
        // Without a final newline this becomes size + 1, which ends the loop as well.
        begin = end + 1;
        ++line_number;
        // Blank lines are skipped but already counted, so messages and drop.line match the file.
        if (trimmed(line).empty()) continue;
        const auto f = fields(line);
        double code_value = 0.0;
        if (!parse_number(f[0], code_value) || code_value != std::floor(code_value) || code_value < 0.0)
            malformed(line_number, std::string(f[0]), "a line starts with a numeric code");
        // Codes beyond any known one are skipped without being converted.
        const long code = code_value < 100000.0 ? long(code_value) : 99999;

        if (code == 5020) {
            if (f.size() < 3) malformed(line_number, std::string(line), "the plate radius and at least one sensor offset");
            double radius = 0.0;
            if (!parse_number(f[1], radius) || !(radius > 0.0))
                malformed(line_number, std::string(f[1]), "a plate radius > 0 (mm)");
            std::vector<double> sensors;
            // The first empty or N0 field ends the list: "5020,150,0,200,N0" gives the two sensors
            // 0 and 200.
            for (std::size_t i = 2; i < f.size() && !no_data(f[i]); ++i) {
                double r = 0.0;
                if (!parse_number(f[i], r) || r < 0.0)
                    malformed(line_number, std::string(f[i]), "a sensor offset >= 0 (mm)");
                sensors.push_back(r);
            }
            if (sensors.empty()) malformed(line_number, std::string(line), "at least one sensor offset");
            // One geometry for every drop of a file: a repeat must say the same.
            if (geometry && !file.drops.empty() && (radius != file.plate_radius || sensors != file.sensors))
                malformed(line_number, std::string(line), "the same plate and sensors as the drops before");
            // Until the first drop is stored, a later 5020 line may replace the geometry with a
            // different one.
            file.plate_radius = radius;
            file.sensors = std::move(sensors);
            geometry = true;
        } else if (code == 5301) {
            // The sixth field names the station of all drops up to the next 5301 line. A shorter
            // line clears the name, so a drop never carries the previous station's.
            station = f.size() > 5 ? std::string(f[5]) : std::string();
        } else if (code < 5000) {
            if (!geometry) malformed(line_number, std::string(line), "the geometry line 5020 before the first drop");
            // Code, stress, then one deflection per sensor: nine sensors need at least 11 fields.
            // Further fields are ignored.
            if (f.size() < 2 + file.sensors.size())
                malformed(line_number, std::string(line),
                          std::to_string(file.sensors.size()) + " deflections after the drop's stress");
            BackDrop drop;
            drop.line = line_number;
            double stress = 0.0;
            if (!parse_number(f[1], stress) || !(stress > 0.0))
                malformed(line_number, std::string(f[1]), "a contact stress > 0 (kPa)");
            // From kPa to MPa: 700 becomes 0.7.
            drop.pressure = stress / 1000.0;
            // Deflection s belongs to sensor s, so none may be left out: an empty or N0 field here
            // fails the parse and stops the reading.
            for (std::size_t s = 0; s < file.sensors.size(); ++s) {
                double d = 0.0;
                if (!parse_number(f[2 + s], d) || !(d > 0.0))
                    malformed(line_number, std::string(f[2 + s]),
                              "deflection " + std::to_string(s + 1) + " > 0 (micrometres)");
                drop.deflections.push_back(d);
            }
            // The line's code serves as the drop number: code 3 at station 12.5 gives "station
            // 12.5 drop 3".
            drop.id = (station.empty() ? std::string("station ?") : "station " + station) + " drop " +
                      std::to_string(code);
            file.drops.push_back(std::move(drop));
        }
        // Any other code is of no use here.
    }
    // Reached only without drops, since a drop before the geometry has already thrown. A file with
    // geometry but no drops is returned with an empty list.
    if (!geometry) throw InputError("5020", "", "a geometry line", "the file has no geometry line (code 5020)");
    return file;
}

}  // namespace terl

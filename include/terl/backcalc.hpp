// Back-calculation of layer moduli from surface deflection basins (falling-weight
// deflectometer drops), on the accurate engine.
//
// Each drop is fitted alone: the unknown moduli minimise the sum of squared deflection
// differences over the sensors (bounded Levenberg-Marquardt on the logarithms of the moduli,
// the basin and its Jacobian from the engine's SurfaceBasin, terl/surface_basin.hpp). The
// start is found from the basin itself (each sensor's half-space modulus), so the result does
// not depend on a seed; a given seed is tried as well and the better fit kept.
//
// Back case: {"layers": [{"thickness", "nu", "E", "interface"}, ...], "plate": {"radius"},
//             "sensors": [offsets, mm], "drops": [{"id", "pressure" or "force", "deflections"}]}
// A layer's "E" is a number (fixed) or an object {"seed", "min", "max"} (unknown; each key
// optional). Deflections in micrometres, downward positive, one per sensor. Unknown keys and
// a key given twice are errors.
//
// Errors: CaseSyntaxError (case_io.hpp) for text that is not JSON, InputError naming the item
// ("drops[2].deflections[4]") for anything refused; the engine's errors pass through.
// Every function works on its arguments alone and may be called from many threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "terl/error.hpp"
#include "terl/input_error.hpp"
#include "terl/vocabulary.hpp"

namespace terl {

struct BackLayer {
    double thickness = 0.0;  // mm; ignored for the bottom layer
    double nu = 0.35;
    Interface interface = Interface::bonded;
    bool unknown = false;
    double E = 0.0;     // the modulus when fixed, MPa
    double seed = 0.0;  // when unknown: 0 = none (automatic start)
    double min = 1.0;   // when unknown: bounds, MPa
    double max = 1.0e6;
};

struct BackDrop {
    std::string id;
    double pressure = 0.0;  // MPa; or
    double force = 0.0;     // N (the plate's area gives the pressure)
    std::vector<double> deflections;  // micrometres, one per sensor
    int line = 0;                     // where it came from in a file (0: not from a file)
};

struct BackCase {
    std::vector<BackLayer> layers;
    double plate_radius = 0.0;     // mm
    std::vector<double> sensors;   // offsets from the plate's centre, mm, >= 0
    std::vector<BackDrop> drops;
};

struct BackOptions {
    double tolerance = 1e-6;  // the engine's accuracy for the fit (EngineOptions::tolerance)
    double noise = 2.0;       // deflection noise per sensor for the intervals, micrometres
    unsigned threads = 1;     // drops fitted at once; results do not depend on it
};

struct BackResult {
    std::string id;
    std::vector<double> E;  // every layer's modulus, MPa, fixed ones included
    double rms_percent = 0.0;  // RMS over the sensors of (computed - measured) / measured, %
    std::vector<double> residuals_um;  // measured - computed, per sensor
    std::vector<double> computed_um;   // the fitted basin, per sensor
    bool converged = false;
    int iterations = 0;
    // 95 % interval of each modulus from the fit's Jacobian and the stated noise (fixed
    // moduli: [E, E]; infinite where the deflections do not determine the layer).
    std::vector<std::array<double, 2>> E_interval;
    std::vector<bool> at_bound;  // an unknown modulus that ended on its min or max
};

// Parses and checks a back case (see above).
BackCase parse_back_case(const std::string& text);

// The layers of a structure file: a back case of which only "layers" is read (the others may
// be there and are not checked).
std::vector<BackLayer> parse_back_structure(const std::string& text);

// Checks a case built in code (InputError naming the item, as parse_back_case does).
void check_back_case(const BackCase& c);

// The surface deflections (micrometres, downward) at the case's sensors for the given moduli
// under a drop's load.
std::vector<double> surface_deflections(const BackCase& c, const std::vector<double>& E,
                                        const BackDrop& drop, double tolerance = 1e-6);

// Called after each drop: drops done, drops in all (from the calling thread).
using BackProgress = std::function<void(std::size_t done, std::size_t total)>;

// Fits one drop, and every drop of the case in drop order.
BackResult backcalculate_drop(const BackCase& c, const BackDrop& drop, const BackOptions& options = {});
std::vector<BackResult> backcalculate(const BackCase& c, const BackOptions& options = {},
                                      const BackProgress& progress = {});

// Fits drops of one case one after another, keeping the engine's work on the case's structure
// (quadrature nodes, Bessel values) from one drop to the next, as backcalculate does on each
// of its threads; the results are the same as backcalculate_drop's. Keeps the case's layers,
// plate and sensors, not its drops. Checks the case's structure (InputError, also for a sensor
// beyond the integration's reach) and each drop given to fit (named "drop"). One thread at a
// time.
class BackFitter {
public:
    explicit BackFitter(const BackCase& c, const BackOptions& options = {});
    ~BackFitter();
    BackFitter(BackFitter&&) noexcept;
    BackFitter& operator=(BackFitter&&) noexcept;
    BackFitter(const BackFitter&) = delete;
    BackFitter& operator=(const BackFitter&) = delete;

    BackResult fit(const BackDrop& drop);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Results as JSON ({"results": [...]}) and as CSV (a header line, one row per drop).
std::string back_results_json(const std::vector<BackResult>& results);
std::string back_results_csv(const std::vector<BackResult>& results);

// An F25 deflection file: the plate and sensors of its geometry line and every drop, in file
// order, with an id from its station and drop number. Unknown codes are skipped; a malformed
// line is an InputError whose item is "line N".
struct F25File {
    double plate_radius = 0.0;
    std::vector<double> sensors;
    std::vector<BackDrop> drops;
};
F25File read_f25(const std::string& text);

}  // namespace terl

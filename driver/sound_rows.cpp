#include "sound_rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "error_stop.hpp"
#include "input_checks.hpp"
#include "sound_response.hpp"
#include "value_place.hpp"

namespace {

constexpr int kResponses = 8;  // columns 3 to 10 of a row

bool finite_row(const ResultRow& row) {
    return std::all_of(row.begin(), row.end(), [](float v) { return std::isfinite(v); });
}

bool fits_single(double v) {
    return std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<float>::max());
}

[[noreturn]] void refuse(const Evaluation& ev, const std::string& why, const DeckPlaces& places) {
    std::string wheel = ev.wheel == 2 ? " under the second wheel" : "";
    std::string layer = ev.kind == 2 ? " in the layer below the interface" : "";
    error_stop("point " + std::to_string(ev.point) + " (depth " + value_text(ev.Z) +
                   " mm, distance " + value_text(ev.R) + " mm)" + wheel + layer +
                   " cannot be evaluated soundly: " + why + place_text(places.ZLIST(ev.point)),
               StopStatus::BadInput);
}

}  // namespace

void replace_unsound_rows(std::vector<Evaluation>& evaluations, const int& NL,
                          const LayerTable& E, const LayerTable& PR, const LayerTable& H,
                          const float& RADIUS, const float& Q, const DeckPlaces& places) {
    const std::size_t n = evaluations.size();
    std::vector<SoundResponse> sound(n);
    std::vector<bool> checked(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const Evaluation& ev = evaluations[i];
        if (ev.Z <= 0.0f) {
            if (!finite_row(ev.row)) refuse(ev, "a value is not finite", places);
            continue;
        }
        sound[i] = sound_response(ev.Z, ev.R, ev.LAY, NL, E, PR, H, RADIUS, Q);
        switch (sound[i].failure) {
        case SoundFailure::None:
            break;
        case SoundFailure::Singular:
            refuse(ev, "the layer system has no finite solution", places);
        case SoundFailure::TooMuchWork:
            refuse(ev, "its integrals would need too fine a quadrature (it lies " +
                           value_text(float(double(ev.R) / double(RADIUS))) +
                           " contact radii from the wheel; the top layer is " +
                           value_text(float(double(H(1)) / double(RADIUS))) +
                           " contact radii thick)",
                   places);
        case SoundFailure::NotFinite:
            refuse(ev, "a value is not finite", places);
        }
        if (!std::all_of(std::begin(sound[i].value), std::end(sound[i].value), fits_single)) {
            refuse(ev, "a value is beyond the single-precision range", places);
        }
        checked[i] = true;
    }

    // Each response's largest magnitude in the run, sound values where there are some.
    double scale[kResponses] = {};
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k < kResponses; ++k) {
            const double v = checked[i] ? sound[i].value[k] : double(evaluations[i].row[k + 2]);
            scale[k] = std::max(scale[k], std::fabs(v));
        }
    }

    // The two rows of an interface point go together, so that what the bonded interface
    // carries across stays continuous.
    std::vector<bool> replace(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (!checked[i]) continue;
        const ResultRow& row = evaluations[i].row;
        bool trusted = finite_row(row);
        for (int k = 0; k < kResponses && trusted; ++k) {
            trusted = std::fabs(double(row[k + 2]) - sound[i].value[k]) <= kTolerance * scale[k];
        }
        if (trusted) continue;
        replace[i] = true;
        const bool lower_row = evaluations[i].kind == 2;
        if (lower_row) replace[i - 1] = checked[i - 1];
        if (!lower_row && i + 1 < n && evaluations[i + 1].kind == 2) replace[i + 1] = true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!replace[i]) continue;
        for (int k = 0; k < kResponses; ++k) evaluations[i].row[k + 2] = float(sound[i].value[k]);
    }
}

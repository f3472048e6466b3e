#pragma once
// The dual wheel's TaoRZ column is the plain sum of the two wheels' shears, each in its own
// radial direction, as the classic program adds them; the engine's rows (--accurate, the
// result files, the pictures) give the combined shear along the line through the wheels.
// Where the two differ a user comparing them must be told why.

#include <vector>

#include "deck_values.hpp"
#include "sound_rows.hpp"
#include "warning_sink.hpp"

namespace terl::classic {

// For a dual deck's evaluations (every point under the first wheel, then under the second),
// one warning naming the points whose plain-sum TaoRZ differs from the combined shear by more
// than 1 % of the run's largest TaoRZ magnitude; nothing otherwise.
void note_plain_sum_shear(const std::vector<Evaluation>& evaluations, const DeckValues& d,
                          const WarningSink& warn);

}  // namespace terl::classic

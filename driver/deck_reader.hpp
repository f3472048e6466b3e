#pragma once
// Reading of the input deck "TERLOMA.in", in its two stages (the echo is written between them).

#include "deck_places.hpp"
#include "deck_values.hpp"
#include "driver_tables.hpp"
#include "free_format_reader.hpp"
#include "warning_sink.hpp"

namespace terl::classic {

// Reads 1 to 5: NL; E(1..NL) (MPa); PR(1..NL); H(1..NL-1) (mm); LOAD (N) and Q (MPa).
// Refuses NL outside 2 to 5 as soon as it is read. Out: NL, E, PR, H, LOAD, Q and where each
// stood (places); a line whose ignored rest begins with a number goes to `warn`.
void read_layers_and_load(InputUnit& deck, int& NL, LayerTable& E, LayerTable& PR,
                          LayerTable& H, float& LOAD, float& Q, DeckPlaces& places,
                          const WarningSink& warn);

// Reads 6 to 8: NP; one read of ZLIST(i), RLIST(i) (mm) per point; WHEELS.
// Refuses NP outside 0 to 50 as soon as it is read. Out: NP, ZLIST, RLIST, WHEELS and their
// places; warnings as above.
void read_points_and_wheels(InputUnit& deck, int& NP, PointTable& ZLIST, PointTable& RLIST,
                            float& WHEELS, DeckPlaces& places, const WarningSink& warn);

// The first stage read and checked (check_layers_and_load), into d.
void read_first_stage(InputUnit& deck, DeckValues& d, const WarningSink& warn);

// The second stage read and checked (check_point_table), into d.
void read_second_stage(InputUnit& deck, DeckValues& d, const WarningSink& warn);

}  // namespace terl::classic

#pragma once
// The deck's points as a general problem, for --json and --csv with a deck.

#include "options.hpp"

// Reads TERLOMA.in again (a run has already checked it), evaluates its points with the accurate
// engine (x = R, y = 0, z = Z; the wheels at x = 0 and, dual, x = 310) and writes the files
// options names. Nothing is written when neither file is asked for.
void write_deck_result_files(const ProgramOptions& options);

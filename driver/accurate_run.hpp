#pragma once
// terlfile --accurate: the classic deck's rows computed by the accurate engine.

#include "options.hpp"

// The classic run's steps, report and console, with every evaluation by the accurate engine
// (gauss.qua is not needed). A dual wheel's TaoRZ is the combined shear along the line
// through the wheels (the xz component) instead of the plain sum. --json / --csv write the
// deck's points (x = R, y = 0, z = Z; wheels at x = 0 and x = 310) as the case run does.
void run_accurate_deck(const ProgramOptions& options);

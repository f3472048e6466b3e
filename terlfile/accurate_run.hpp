#pragma once
// terlfile --accurate: the classic deck's rows computed by the accurate engine.

#include "options.hpp"

// The classic run's steps, report and console, with every evaluation by the accurate engine
// (gauss.qua is not needed). A dual wheel's TaoRZ is the combined shear along the line
// through the wheels (the xz component) instead of the plain sum. Then --json / --csv as
// write_deck_result_files.
void run_accurate_deck(const ProgramOptions& options);

#pragma once
// terlfile --case CASE.json: the general problem by the accurate engine.

#include "options.hpp"

// Reads and checks the case, evaluates every point, prints a short table on the console and
// writes the files options names. Bad input stops with "terlfile: ..., file "CASE.json"".
void run_case(const ProgramOptions& options);

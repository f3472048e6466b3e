#pragma once
// The launcher's whole job: the input-preparation program, then the analysis program.

#include <functional>
#include <string>

// A command runner with the contract of run_command: PROCESSOR, COMMAND in; STARTED out.
using CommandRunner =
    std::function<void(const std::string& PROCESSOR, const std::string& COMMAND, bool& STARTED)>;

// Runs "dazuvav" and then "terl" with RUN through the command processor PROCESSOR, the second
// only after the first has ended; the first one's outcome is ignored.
// In: PROCESSOR, RUN. Out: STATUS, 0 when the processor was started for "terl", else 255.
void START(const std::string& PROCESSOR, const CommandRunner& RUN, int& STATUS);

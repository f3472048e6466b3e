#pragma once
// The launcher's whole job: the input-preparation program, then the analysis program.

#include <functional>
#include <string>

// A command runner with the contract of run_command: PROCESSOR, COMMAND in; STARTED, EXIT out.
using CommandRunner = std::function<void(const std::string& PROCESSOR, const std::string& COMMAND,
                                         bool& STARTED, int& EXIT)>;

// Runs "dazuvav" and then "terl" with RUN through the command processor PROCESSOR, the second
// only after the first has ended; the first one's outcome is ignored.
// In: PROCESSOR, RUN. Out: STATUS, 0 when the processor was started for "terl", else 255;
// TERL_EXIT, what the processor running "terl" returned (-1 when it did not run).
void START(const std::string& PROCESSOR, const CommandRunner& RUN, int& STATUS, int& TERL_EXIT);

// The one line that says what "terl" did, for a user who sees status 0 either way:
// "TERLOMA.out written: N rows" (the rows of the report named) or why it failed.
std::string terl_outcome(int STATUS, int TERL_EXIT, const std::string& report);

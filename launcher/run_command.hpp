#pragma once
// Command runner of the launcher: one command line through the command processor, waited for.

#include <string>

// Starts PROCESSOR as `PROCESSOR -c COMMAND` in the current directory with the launcher's whole
// environment, after flushing the launcher's buffered output, and waits until it has ended.
// In: PROCESSOR (path of the command processor, not searched for), COMMAND.
// Out: STARTED, true when the processor was started, whatever it or the command returned and
// even if it was killed by a signal; false when it could not be started (nothing ran).
// EXIT: the processor's exit status, 128 + the signal's number when a signal ended it, -1 when
// it was not started or could not be waited for.
void run_command(const std::string& PROCESSOR, const std::string& COMMAND, bool& STARTED, int& EXIT);

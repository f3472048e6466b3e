#pragma once
// The one way a run ends in failure: error_stop throws ErrorStopped, which carries the exit
// status and the message; the program's main catches it, prints the message on standard
// error after everything written so far, and exits with the status. Library code never
// prints or exits on its own.

#include <string>

namespace terl::classic {

// Exit statuses of a failed run.
enum class StopStatus : int {
    InputOutput = 2,  // a file could not be opened, read or written, or a value was unreadable
    BadInput = 3,     // a value or count outside what the program accepts
    ArrayBounds = 4,  // a subscript outside a table's bounds
};

// A failed run: its exit status and the one-line message (without the program's name).
struct ErrorStopped {
    StopStatus status;
    std::string message;
};

// Ends the run: throws ErrorStopped{status, message}.
[[noreturn]] void error_stop(const std::string& message, StopStatus status);

// Input or output failure on a logical unit, for example
// "error while writing, unit 47, file \"TERLOMA.out\"".
[[noreturn]] void io_error_stop(const std::string& failure, int unit, const std::string& file);

// Subscript out of bounds in a named table; dimension is 1 or 2 for two-dimensional tables,
// 0 for one-dimensional ones.
[[noreturn]] void bounds_error_stop(const char* table, int subscript, int lower, int upper,
                                    int dimension = 0);

}  // namespace terl::classic

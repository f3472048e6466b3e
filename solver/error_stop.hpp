#pragma once
// The one way a run of this program ends in failure: a report on standard error that names
// the failure (and the logical unit and file where there is one), everything written so far
// flushed, and a non-zero exit status.

#include <string>

// Exit statuses of a failed run.
enum class StopStatus : int {
    InputOutput = 2,  // a file could not be opened, read or written, or a value was unreadable
    BadInput = 3,     // a value or count outside what the program accepts
    ArrayBounds = 4,  // a subscript outside a table's bounds
};

#ifdef TERL_FUZZ
// Fuzz builds run many inputs in one process: there error_stop throws this after the same
// flush and report, and the fuzz target catches it.
struct ErrorStopped {
    StopStatus status;
    std::string message;
};
#endif

// Ends the run: prints "terlfile: " + message to standard error, flushes every open
// output stream and exits with the given status (throws ErrorStopped in fuzz builds).
[[noreturn]] void error_stop(const std::string& message, StopStatus status);

// Input or output failure on a logical unit, for example
// "end of file while reading, unit 1, file \"TERLOMA.in\"".
[[noreturn]] void io_error_stop(const std::string& failure, int unit, const std::string& file);

// Subscript out of bounds in a named table; dimension is 1 or 2 for two-dimensional tables,
// 0 for one-dimensional ones.
[[noreturn]] void bounds_error_stop(const char* table, int subscript, int lower, int upper,
                                    int dimension = 0);

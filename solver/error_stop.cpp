/*
 * Words the message of a failed run and throws it as ErrorStopped; the input/output and bounds
 * variants only compose the text and choose the status, then go through error_stop.
 */
#include "error_stop.hpp"

namespace terl::classic {

void error_stop(const std::string& message, StopStatus status) {
    throw ErrorStopped{status, message};
}

void io_error_stop(const std::string& failure, int unit, const std::string& file) {
    error_stop(failure + ", unit " + std::to_string(unit) + ", file \"" + file + "\"",
               StopStatus::InputOutput);
}

void bounds_error_stop(const char* table, int subscript, int lower, int upper, int dimension) {
    // Dimension 0 adds nothing; dimension 2 gives "subscript 7 in dimension 2 of table ...".
    std::string where = dimension > 0 ? " in dimension " + std::to_string(dimension) : "";
    error_stop("array bounds exceeded: subscript " + std::to_string(subscript) + where +
                   " of table " + table + " is outside " + std::to_string(lower) + " to " +
                   std::to_string(upper),
               StopStatus::ArrayBounds);
}

}  // namespace terl::classic

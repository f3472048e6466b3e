#pragma once
// The error stop that a call of library code ends with.

#include <functional>

#include "error_stop.hpp"

using namespace terl::classic;

namespace terl_test {

// Runs `call` and returns the ErrorStopped it ended with; status 0 and no message when it
// returned normally.
inline ErrorStopped stop_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const ErrorStopped& stop) {
        return stop;
    }
    return ErrorStopped{static_cast<StopStatus>(0), ""};
}

}  // namespace terl_test

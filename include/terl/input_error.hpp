// The error the library reports for a value outside what it accepts.
#pragma once

#include <string>

#include "terl/error.hpp"

namespace terl {

// A bad input value. item is a JSON-path style name ("layers[2].nu"), value the value as
// written back (shortest round-trip text), allowed the range it must lie in ("-1 < nu <= 0.5").
// what() is "ITEM = VALUE is outside ALLOWED" unless a message is given.
class InputError : public Error {
public:
    InputError(std::string item, std::string value, std::string allowed);
    InputError(std::string item, std::string value, std::string allowed, const std::string& message);
};

// Inputs each within range whose results still do not come out as finite numbers (moduli
// 1e300 and 1e-300 on one another, say): refused rather than returned as NaN or infinity.
// item names the point ("points[3]"), value the first component that is not finite.
class NotFiniteResult : public InputError {
public:
    using InputError::InputError;
};

// Shortest text that reads back as the same double (17 significant digits at most).
std::string number_text(double value);

}  // namespace terl

// The error the library reports for a value outside what it accepts.
#pragma once

#include <stdexcept>
#include <string>

namespace terl {

// A bad input value. item is a JSON-path style name ("layers[2].nu"), value the value as
// written back (shortest round-trip text), allowed the range it must lie in ("-1 < nu <= 0.5").
// what() is "ITEM = VALUE is outside ALLOWED" unless a message is given.
class InputError : public std::invalid_argument {
public:
    InputError(std::string item, std::string value, std::string allowed);
    InputError(std::string item, std::string value, std::string allowed, const std::string& message);

    const std::string& item() const noexcept { return item_; }
    const std::string& value() const noexcept { return value_; }
    const std::string& allowed() const noexcept { return allowed_; }

private:
    std::string item_;
    std::string value_;
    std::string allowed_;
};

// Shortest text that reads back as the same double (17 significant digits at most).
std::string number_text(double value);

}  // namespace terl

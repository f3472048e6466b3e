// The one base of every error the library throws, so a caller can catch them all in one place
// and still tell the bad value from the rest.
//
// What is thrown:
//   terl::Error                  the base; thrown alone for a layered system the engine cannot
//                                solve (item "layers", what() "singular layer system")
//     terl::InputError           a value outside what is accepted (input_error.hpp)
//       terl::NotFiniteResult    values each in range whose results are not finite numbers
//     terl::CaseSyntaxError      case text that is not JSON (case_io.hpp)
//     terl::classic::Error       the classic evaluation's refusals, with the program's exit
//                                status (classic.hpp)
//     terl::InternalError        a fault of the library itself, never of the input
// Besides these only std::bad_alloc and std::system_error (threads that cannot be started)
// leave the library, and whatever a caller's progress callback throws.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace terl {

// what() is the full message, as the programs print it. item names what was refused in a
// JSON-path style ("layers[2].nu", "tolerance"), value is that value as text and allowed the
// range it must lie in ("-1 < nu <= 0.5"); each is empty where the error has none.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string item = {}, std::string value = {},
                   std::string allowed = {})
        : std::runtime_error(message), item_(std::move(item)), value_(std::move(value)),
          allowed_(std::move(allowed)) {}

    const std::string& item() const noexcept { return item_; }
    const std::string& value() const noexcept { return value_; }
    const std::string& allowed() const noexcept { return allowed_; }

private:
    std::string item_;
    std::string value_;
    std::string allowed_;
};

// The library broke one of its own rules (a bug to report, not a problem of the input).
class InternalError : public Error {
public:
    using Error::Error;
};

}  // namespace terl

#pragma once
// Where readers and checks hand the warnings they find, one at a time as they are found: the
// analysis program prints them on standard error, the input screen shows them.

#include <functional>
#include <string>

namespace terl::classic {

// Called with one warning's text (no program name, no line end).
using WarningSink = std::function<void(const std::string& warning)>;

}  // namespace terl::classic

// The case reader's JSON text reading, for the other readers of JSON inputs (the back case):
// the document as nlohmann's parser builds it, with what that parser would let through
// refused the same way (a key twice in one object, nesting deeper than 64 levels, numbers
// beyond a double or below its normal range) and malformed text as CaseSyntaxError with its
// line and column. Not installed: its callers are built with the library.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace terl::detail {

// `root` names the whole document in messages ("the case").
nlohmann::json read_case_json(const std::string& text, const std::string& root);

}  // namespace terl::detail

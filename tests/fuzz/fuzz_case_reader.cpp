// Fuzz target: the JSON case reader on arbitrary bytes.
//
// Checked on every input:
// - the reader returns a case or throws CaseSyntaxError or InputError; anything else (another
//   exception, a crash, a stack overflow on deep nesting) is a finding;
// - a refusal's message is one line of at most a few hundred characters, however long the
//   input;
// - an accepted case holds only finite numbers, and written back as JSON it reads again as
//   the same case.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "terl/case_io.hpp"
#include "terl/input_error.hpp"

namespace {

constexpr std::size_t kLongestMessage = 400;

int failure_fd = 2;  // standard error as it was before the fuzzer took it over

[[noreturn]] void finding(const std::string& what) {
    const std::string text = "fuzz_case_reader finding: " + what + "\n";
    [[maybe_unused]] ssize_t ignored = write(failure_fd, text.data(), text.size());
    std::abort();
}

void check_message(const std::exception& e) {
    const std::string message = e.what();
    if (message.empty() || message.size() > kLongestMessage)
        finding("a message of " + std::to_string(message.size()) + " characters");
    if (message.find('\n') != std::string::npos || message.find('\0') != std::string::npos)
        finding("a message of more than one line: " + message);
}

void check_finite(double value, const char* what) {
    if (!std::isfinite(value)) finding(std::string("accepted a value that is not finite: ") + what);
}

void check_case(const terl::Case& c) {
    for (const terl::Layer& l : c.layers) {
        check_finite(l.E, "E");
        check_finite(l.nu, "nu");
        check_finite(l.thickness, "thickness");
    }
    for (const terl::CircularLoad& l : c.loads) {
        check_finite(l.x, "load x");
        check_finite(l.y, "load y");
        check_finite(l.contact_radius(), "radius");
        check_finite(l.pressure, "pressure");
    }
    for (const terl::Point& p : c.points) {
        check_finite(p.x, "point x");
        check_finite(p.y, "point y");
        check_finite(p.z, "point z");
    }
    const std::string written = terl::case_json(c);
    try {
        if (terl::case_json(terl::parse_case(written)) != written) finding("no round trip: " + written);
    } catch (const std::exception& e) {
        finding("the case as written back is refused: " + std::string(e.what()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    failure_fd = dup(2);  // before -close_fd_mask can close standard error
    if (failure_fd < 0) failure_fd = 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    terl::Case c;
    try {
        c = terl::parse_case(text);
    } catch (const terl::CaseSyntaxError& e) {
        check_message(e);
        return 0;
    } catch (const terl::InputError& e) {
        check_message(e);
        return 0;
    }
    check_case(c);
    return 0;
}

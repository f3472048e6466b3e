// Fuzz target: the F25 deflection file reader on arbitrary bytes.
//
// Checked on every input:
// - the reader returns a file or throws InputError; anything else is a finding;
// - a refusal's message is one line of at most a few hundred characters;
// - an accepted file has a plate radius > 0, sensors >= 0, and drops with a pressure > 0 and
//   one finite deflection > 0 per sensor.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "terl/backcalc.hpp"

namespace {

constexpr std::size_t kLongestMessage = 400;

int failure_fd = 2;

[[noreturn]] void finding(const std::string& what) {
    const std::string text = "fuzz_f25_reader finding: " + what + "\n";
    [[maybe_unused]] ssize_t ignored = write(failure_fd, text.data(), text.size());
    std::abort();
}

void check_file(const terl::F25File& f) {
    if (!(f.plate_radius > 0.0) || !std::isfinite(f.plate_radius)) finding("a plate radius not > 0");
    if (f.sensors.empty()) finding("no sensors");
    for (double r : f.sensors)
        if (!(r >= 0.0) || !std::isfinite(r)) finding("a sensor offset not >= 0");
    for (const terl::BackDrop& d : f.drops) {
        if (!(d.pressure > 0.0) || !std::isfinite(d.pressure)) finding("a drop pressure not > 0");
        if (d.deflections.size() != f.sensors.size()) finding("a drop with another count of deflections");
        for (double w : d.deflections)
            if (!(w > 0.0) || !std::isfinite(w)) finding("a deflection not > 0");
        if (d.line <= 0) finding("a drop without its line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    failure_fd = dup(2);
    if (failure_fd < 0) failure_fd = 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        check_file(terl::read_f25(text));
    } catch (const terl::InputError& e) {
        const std::string message = e.what();
        if (message.empty() || message.size() > kLongestMessage)
            finding("a message of " + std::to_string(message.size()) + " characters");
        for (char ch : message)
            if (ch == '\n' || ch == '\r' || ch == '\0') finding("a message of more than one line: " + message);
    }
    return 0;
}

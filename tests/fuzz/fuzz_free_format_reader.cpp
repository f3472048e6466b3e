// Fuzz target: the free-format reader on arbitrary bytes.
//
// Input: a plan line, then the file. Each character of the plan (up to the first line end) is
// one read: 'i' adds an integer item, 'r' a real item, '|' ends the read (so "ir|rrr||i" is four
// reads: an integer and a real, three reals, none, one integer). Other characters add an
// item whose kind their low bit chooses, so mutated plans stay meaningful. Everything after the
// plan line is the file, read on logical unit 1 as "TERLOMA.in". Input without a line end is
// all plan, read from an empty file.
//
// Checked on every read: it either completes or stops through error_stop with an input/output
// report naming unit 1 and the file; a completed read leaves the file at the start of a line
// (the rest of its last line skipped) or at its end, with a place for every item; a real item
// ends up unchanged or finite, and no item writes into a table of the other kind.

#include <sys/types.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "error_stop.hpp"
#include "free_format_reader.hpp"

using namespace terl::classic;

namespace {

constexpr float kUnchangedReal = -7.25f;  // not a value the reader can produce by mistake
constexpr int kUnchangedInteger = -7;
constexpr std::size_t kMaxReads = 64;
constexpr std::size_t kMaxItems = 64;

int failure_fd = 2;  // standard error as it was before the fuzzer took it over

[[noreturn]] void finding(const std::string& what) {
    const std::string text = "fuzz_free_format_reader finding: " + what + "\n";
    [[maybe_unused]] ssize_t ignored = write(failure_fd, text.data(), text.size());
    std::abort();
}

struct Read {
    std::string kinds;  // one 'i' or 'r' per item
};

std::vector<Read> plan_of(const std::string& plan) {
    std::vector<Read> reads(1);
    for (char c : plan) {
        if (c == '|') {
            if (reads.size() == kMaxReads) break;
            reads.emplace_back();
            continue;
        }
        if (reads.back().kinds.size() == kMaxItems) continue;
        const bool integer = c == 'i' || (c != 'r' && (static_cast<unsigned char>(c) & 1) != 0);
        reads.back().kinds.push_back(integer ? 'i' : 'r');
    }
    return reads;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    failure_fd = dup(2);  // before -close_fd_mask can close standard error
    if (failure_fd < 0) failure_fd = 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* line_end = std::memchr(bytes, '\n', size);
    const std::size_t plan_size =
        line_end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(line_end) - bytes)
                            : size;
    const std::vector<Read> reads = plan_of(std::string(bytes, plan_size));
    const std::size_t file_start = line_end != nullptr ? plan_size + 1 : size;
    std::string text(bytes + file_start, size - file_start);

    InputUnit input;
    input.unit = 1;
    input.name = "TERLOMA.in";
    // fmemopen refuses a zero-length buffer; /dev/null reads as the empty file.
    input.file = text.empty() ? std::fopen("/dev/null", "r")
                              : fmemopen(text.data(), text.size(), "r");
    if (input.file == nullptr) finding("could not open the input in memory");

    for (const Read& read : reads) {
        std::vector<int> integers(read.kinds.size(), kUnchangedInteger);
        std::vector<float> reals(read.kinds.size(), kUnchangedReal);
        std::vector<ReadItem> items;
        for (std::size_t i = 0; i < read.kinds.size(); ++i) {
            const std::string name = "X" + std::to_string(i + 1);
            items.push_back(read.kinds[i] == 'i' ? integer_item(integers[i], name)
                                                 : real_item(reals[i], name));
        }
        try {
            const ReadResult result = free_format_read(input, "the values", items);
            if (result.places.size() != items.size()) finding("a read without a place per item");
        } catch (const ErrorStopped& stop) {
            std::fclose(input.file);
            if (stop.status != StopStatus::InputOutput) {
                finding("stop with status " + std::to_string(static_cast<int>(stop.status)) +
                        ": " + stop.message);
            }
            if (stop.message.find(", unit 1, file \"TERLOMA.in\"") == std::string::npos) {
                finding("stop that does not name the unit and the file: " + stop.message);
            }
            return 0;
        }
        const long position = std::ftell(input.file);
        if (position <= 0 || static_cast<std::size_t>(position) > text.size() ||
            (static_cast<std::size_t>(position) < text.size() && text[position - 1] != '\n')) {
            finding("a read ended inside a line, at byte " + std::to_string(position));
        }
        for (std::size_t i = 0; i < read.kinds.size(); ++i) {
            if (read.kinds[i] == 'r' && reals[i] != kUnchangedReal && !std::isfinite(reals[i])) {
                finding("read a real that is not finite");
            }
            if (read.kinds[i] == 'r' && integers[i] != kUnchangedInteger) {
                finding("a real item wrote an integer");
            }
            if (read.kinds[i] == 'i' && reals[i] != kUnchangedReal) {
                finding("an integer item wrote a real");
            }
        }
    }
    std::fclose(input.file);
    return 0;
}

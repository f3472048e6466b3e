// Fuzz target: one whole run of the analysis program, in this process, on arbitrary input.
//
// Input: the quadrature table, a line "%%", then the deck. Input without that line is all
// deck, run with a table of two nodes per set, which keeps each evaluation cheap (the seeds
// with the shipped table of ten nodes carry it before "%%"). Each run starts in the same
// scratch folder, entered once at start, with an old report in place; corpus and artifact
// paths given to the fuzzer must therefore be absolute.
//
// Checked after every run:
// - it ends normally or through error_stop with an input/output stop naming a unit and its
//   file, or a bad-input stop naming the file; an array-bounds stop means some input reached
//   the solver that the checks should have refused, and is a finding;
// - the report is the old one untouched, or holds only complete records (ends with a line
//   end) of which none is the old report's;
// - neither the report nor the console holds NaN or Inf text;
// - the run leaves no file open, however it ended;
// - after every eighth input a fixed reference deck gives the same report and console as in a
//   fresh process: nothing a run leaves behind (the solver keeps work storage and remembered
//   values between calls) changes the next run.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "error_stop.hpp"

using namespace terl::classic;

void TERLFILE();

namespace fs = std::filesystem;

namespace {

const std::string kOldReport = "an old report\n";
const std::string kTwoNodeGauss =
    "2\n -0.5773502691896258 1.0\n"
    "2\n -0.5773502691896258 1.0\n"
    "2\n -0.5773502691896258 1.0\n";
constexpr std::string_view kSeparator = "\n%%\n";

// Two wheels, an interface point and a point in the bottom layer: every path of the run.
const std::string kReferenceDeck =
    "3\n3000 300 50\n0.35 0.35 0.40\n100 250\n40000 0.8\n2\n100 0\n400 155\n2\n";

int failure_fd = 2;  // standard error as it was before the fuzzer took it over
fs::path scratch;
std::string reference_report;
std::string reference_console;

[[noreturn]] void finding(const std::string& what) {
    const std::string text = "fuzz_terlfile finding: " + what + "\n";
    [[maybe_unused]] ssize_t ignored = write(failure_fd, text.data(), text.size());
    std::abort();
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) finding("could not write " + path.string());
}

bool holds_not_a_number(const std::string& text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

void remove_scratch() {
    std::error_code ignored;
    fs::current_path("/", ignored);
    fs::remove_all(scratch, ignored);
}

}  // namespace

int open_files() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// One run on the given table and deck, starting with an old report in place. Out: the stop
// (status and message) when the run ended through error_stop.
void run_once(std::string_view gauss, std::string_view deck, bool& stopped, ErrorStopped& stop) {
    write_file("gauss.qua", gauss);
    write_file("TERLOMA.in", deck);
    write_file("TERLOMA.out", kOldReport);
    // The console goes to a file that every run empties, so nothing is allocated per run. It
    // is opened at the first run, once the fuzzer has set up its own output (-close_fd_mask).
    static const bool console_redirected = std::freopen("console", "w+", stdout) != nullptr;
    if (!console_redirected) finding("could not redirect the console");
    std::fflush(stdout);
    std::rewind(stdout);
    if (ftruncate(fileno(stdout), 0) != 0) finding("could not empty the console");
    stopped = false;
    const int open_before = open_files();
    try {
        TERLFILE();
    } catch (const ErrorStopped& caught) {
        stopped = true;
        stop = caught;
    }
    const int left_open = open_files() - open_before;
    if (left_open > 0) finding("the run left " + std::to_string(left_open) + " files open");
    std::fflush(stdout);
}

void run_reference(std::string& report, std::string& console) {
    bool stopped = false;
    ErrorStopped stop{};
    run_once(kTwoNodeGauss, kReferenceDeck, stopped, stop);
    if (stopped) finding("the reference deck stopped: " + stop.message);
    report = file_text("TERLOMA.out");
    console = file_text("console");
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    failure_fd = dup(2);  // before -close_fd_mask can close standard error
    if (failure_fd < 0) failure_fd = 2;
    std::string pattern = (fs::temp_directory_path() / "fuzz-terlfile-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) finding("no scratch folder");
    scratch = pattern;
    fs::current_path(scratch);
    std::atexit(remove_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reference outputs of a process that has run nothing else yet.
    static const bool reference_made = (run_reference(reference_report, reference_console), true);
    (void)reference_made;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kSeparator);
    bool stopped = false;
    ErrorStopped stop{};
    if (split == std::string_view::npos) {
        run_once(kTwoNodeGauss, input, stopped, stop);
    } else {
        run_once(input.substr(0, split + 1), input.substr(split + kSeparator.size()), stopped, stop);
    }
    if (stopped) {
        const std::string& message = stop.message;
        const bool names_file = message.find("file \"TERLOMA.in\"") != std::string::npos ||
                                message.find("file \"gauss.qua\"") != std::string::npos ||
                                message.find("file \"TERLOMA.out\"") != std::string::npos;
        switch (stop.status) {
            case StopStatus::InputOutput:
                if (!names_file || message.find(", unit ") == std::string::npos) {
                    finding("input/output stop without unit and file: " + message);
                }
                break;
            case StopStatus::BadInput:
                if (!names_file) finding("bad-input stop without the file: " + message);
                break;
            case StopStatus::ArrayBounds:
                finding("array-bounds stop: " + message);
        }
    }

    const std::string report = file_text("TERLOMA.out");
    if (report != kOldReport) {
        if (!report.empty() && report.back() != '\n') finding("report ends inside a record");
        if (report.find(kOldReport) != std::string::npos) finding("old report left in the new");
    }
    if (holds_not_a_number(report)) finding("NaN or Inf in the report:\n" + report);
    const std::string console = file_text("console");
    if (holds_not_a_number(console)) finding("NaN or Inf on the console:\n" + console);

    static unsigned runs = 0;
    if (++runs % 8 == 0) {
        std::string again_report;
        std::string again_console;
        run_reference(again_report, again_console);
        if (again_report != reference_report || again_console != reference_console) {
            finding("the reference deck gave another report or console after this input:\n" +
                    again_report);
        }
    }
    return 0;
}

// Every program's outputs under failing surroundings and careless command lines: a file is
// written whole or not at all, a failed write leaves the old file byte for byte and ends with
// a non-zero status and one line naming the file; outputs never overwrite inputs or each
// other; two runs in one folder never mix their reports.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fault_injection.hpp"
#include "program_run.hpp"

namespace {

using namespace terl_test;

const fs::path kSource = TERL_SOURCE_DIR;
const fs::path kCases = kSource / "tests/driver/cases";
const std::string kOld = "an old file, to be kept\n";
// Under LeakSanitizer: fontconfig's caches, kept until the process ends, are not leaks of ours.
const std::string kPlotEnvironment =
    "LSAN_OPTIONS=suppressions='" + (kSource / "tests/plot/lsan_suppressions.txt").string() + "':print_suppressions=0";

std::string expected_report(const char* deck) { return file_text(kCases / deck / "expected.out"); }

// A case of twenty points, so that its results fill several kilobytes.
std::string case_of_twenty_points() {
    std::string points;
    for (int i = 0; i < 20; ++i) points += std::string(i ? ", " : "") + "{\"x\": " + std::to_string(15 * i) + ", \"y\": 0, \"z\": 60}";
    return R"({"layers": [{"E": 3000, "nu": 0.35, "thickness": 100}, {"E": 50, "nu": 0.4}],
 "loads": [{"x": 0, "y": 0, "radius": 120, "pressure": 0.7}], "points": [)" +
           points + "]}";
}

void classic_folder(const ProgramRun& run) {
    fs::copy_file(kCases / "three-layer-dual/TERLOMA.in", run.file("TERLOMA.in"));
    fs::copy_file(kSource / "examples/gauss.qua", run.file("gauss.qua"));
    write_file(run.file("TERLOMA.out"), kOld);
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Whether `report` is the first whole records of `full`, at least one and not all of them.
bool whole_records_of(const std::string& report, const std::string& full) {
    return !report.empty() && report.size() < full.size() && report.back() == '\n' &&
           full.compare(0, report.size(), report) == 0;
}

struct OutputCase {
    std::string what;
    std::string program;
    std::string arguments;
    std::string output;   // the file the run would replace; holds kOld before it
    std::string message;  // in the one error line
};

std::vector<OutputCase> output_cases() {
    const std::string plot = TERLPLOT_PROGRAM;
    const std::string picture = "cannot write the picture \"";
    return {
        {"terlfile", TERLFILE_PROGRAM, "", "TERLOMA.out", ", unit 47, file \"TERLOMA.out\""},
        {"terlfile --accurate", TERLFILE_PROGRAM, "--accurate", "TERLOMA.out", ", unit 47, file \"TERLOMA.out\""},
        {"terlfile --case --json", TERLFILE_PROGRAM, "--case case.json --json out.json", "out.json",
         "cannot write file \"out.json\": "},
        {"terlfile --case --csv", TERLFILE_PROGRAM, "--case case.json --csv out.csv", "out.csv",
         "cannot write file \"out.csv\": "},
        {"terlplot --profile svg", plot, "--profile p.svg", "p.svg", picture + "p.svg\": "},
        {"terlplot --profile png", plot, "--profile p.png", "p.png", picture + "p.png\": "},
        {"terlplot --plan pdf", plot, "--plan p.pdf --depth 100 --grid 21", "p.pdf", picture + "p.pdf\": "},
    };
}

void check_output_fault(Fault fault) {
    if (const auto reason = fault_unavailable(fault)) GTEST_SKIP() << fault_name(fault) << ": " << *reason;
    for (const OutputCase& c : output_cases()) {
        const std::string what = c.what + " on a " + fault_name(fault);
        ProgramRun run;
        classic_folder(run);
        write_file(run.file("case.json"), case_of_twenty_points());
        write_file(run.file(c.output.c_str()), kOld);
        const std::set<std::string> before = names_in(run.run_dir());
        const bool plot = c.program == TERLPLOT_PROGRAM;
        // Under the size limit the console would fail too; it is not what is tested here.
        const int status = run_under(fault, run, c.arguments, c.program, plot ? kPlotEnvironment : "",
                                     fault == Fault::SizeLimit ? "/dev/null" : "");
        const std::string errors = run.other_errors();
        EXPECT_EQ(status, 2) << what << ": " << errors;
        EXPECT_EQ(errors.rfind(plot ? "terlplot: " : "terlfile: ", 0), 0u) << what << ": " << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << what << ": " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << what << ": " << errors;
        const std::string after = file_text(run.file(c.output.c_str()));
        if (c.output == "TERLOMA.out" && fault == Fault::SizeLimit) {
            // A report once begun keeps the records written whole before the failure.
            ProgramRun whole;
            classic_folder(whole);
            ASSERT_EQ(ProgramRun::exit_status(std::system(whole.command_line(c.arguments).c_str())), 0) << what;
            EXPECT_TRUE(whole_records_of(after, whole.report())) << what << ":\n" << after;
        } else {
            EXPECT_EQ(after, kOld) << what;
        }
        EXPECT_EQ(names_in(run.run_dir()), before) << what << ": a file was left behind or lost";
        EXPECT_EQ(file_text(run.file("case.json")), case_of_twenty_points()) << what;
    }
}

TEST(FileSafety, FullDiskKeepsTheOldFile) { check_output_fault(Fault::FullDisk); }
TEST(FileSafety, ReadOnlyFolderKeepsTheOldFile) { check_output_fault(Fault::ReadOnly); }
TEST(FileSafety, FailedWriteKeepsTheOldFileOrWholeRecords) { check_output_fault(Fault::SizeLimit); }

// Outputs that would overwrite an input or each other, and empty names: refused before any
// work (nothing on the console, no file touched or made).
TEST(FileSafety, OutputsNeverOverwriteInputsOrEachOther) {
    const std::string plot = TERLPLOT_PROGRAM;
    const struct {
        std::string program;
        std::string arguments;
        int status;
        std::string message;  // the whole error line without the program's name
    } cases[] = {
        {TERLFILE_PROGRAM, "--case in.json --json in.json", 2,
         "--json \"in.json\" is the same file as --case \"in.json\": an output may not overwrite an input"},
        {TERLFILE_PROGRAM, "--case in.json --csv ./sub/../in.json", 2,
         "--csv \"./sub/../in.json\" is the same file as --case \"in.json\": an output may not overwrite an input"},
        {TERLFILE_PROGRAM, "--case in.json --json link.json", 2,
         "--json \"link.json\" is the same file as --case \"in.json\": an output may not overwrite an input"},
        {TERLFILE_PROGRAM, "--case in.json --json hard.json", 2,
         "--json \"hard.json\" is the same file as --case \"in.json\": an output may not overwrite an input"},
        {TERLFILE_PROGRAM, "--case in.json --json x.out --csv x.out", 2,
         "--json \"x.out\" and --csv \"x.out\" are the same file: each output needs a file of its own"},
        {TERLFILE_PROGRAM, "--json TERLOMA.in", 2,
         "--json \"TERLOMA.in\" is the same file as the deck \"TERLOMA.in\": an output may not overwrite an input"},
        {TERLFILE_PROGRAM, "--accurate --csv gauss.qua", 2,
         "--csv \"gauss.qua\" is the same file as the quadrature table \"gauss.qua\": an output may not overwrite "
         "an input"},
        {TERLFILE_PROGRAM, "--csv TERLOMA.out", 2,
         "the report \"TERLOMA.out\" and --csv \"TERLOMA.out\" are the same file: each output needs a file of its own"},
        {TERLFILE_PROGRAM, "--case in.json --json ''", 2, "--json \"\" names no file: give a file name"},
        {TERLFILE_PROGRAM, "--csv ''", 2, "--csv \"\" names no file: give a file name"},
        {TERLFILE_PROGRAM, "--case ''", 2, "--case \"\" names no file: give a file name"},
        {TERLFILE_PROGRAM, "--case in.json --json sub", 2, "cannot write file \"sub\": it is a folder"},
        {plot, "--profile a.svg --plan a.svg --depth 50", 2,
         "--profile \"a.svg\" and --plan \"a.svg\" are the same file: each output needs a file of its own"},
        {plot, "--case in.json --profile in.json", 2,
         "--profile \"in.json\" is the same file as --case \"in.json\": an output may not overwrite an input"},
        {plot, "--deck old.svg --profile old.svg", 2,
         "--profile \"old.svg\" is the same file as the deck \"old.svg\": an output may not overwrite an input"},
        {plot, "--profile ''", 2, "--profile \"\" names no file: give a file name"},
    };
    for (const auto& c : cases) {
        const std::string what = c.program + " " + c.arguments;
        ProgramRun run;
        classic_folder(run);
        const std::string json = file_text(kSource / "examples/cases/dual-wheel-frictionless.json");
        write_file(run.file("in.json"), json);
        fs::create_symlink("in.json", run.file("link.json"));
        fs::create_hard_link(run.file("in.json"), run.file("hard.json"));
        fs::create_directory(run.file("sub"));
        write_file(run.file("old.svg"), kOld);
        const std::set<std::string> before = names_in(run.run_dir());
        EXPECT_EQ(ProgramRun::exit_status(std::system(
                      run.command_line(c.arguments, c.program == plot ? kPlotEnvironment : "", c.program).c_str())),
                  c.status)
            << what;
        const std::string name = c.program == plot ? "terlplot: " : "terlfile: ";
        EXPECT_EQ(run.errors(), name + c.message + "\n") << what;
        EXPECT_EQ(run.console(), "") << what;
        EXPECT_EQ(file_text(run.file("in.json")), json) << what;
        EXPECT_TRUE(fs::is_symlink(run.file("link.json"))) << what;
        EXPECT_EQ(file_text(run.file("TERLOMA.out")), kOld) << what;
        EXPECT_EQ(file_text(run.file("TERLOMA.in")), file_text(kCases / "three-layer-dual/TERLOMA.in")) << what;
        EXPECT_EQ(file_text(run.file("gauss.qua")), file_text(kSource / "examples/gauss.qua")) << what;
        EXPECT_EQ(file_text(run.file("old.svg")), kOld) << what;
        EXPECT_EQ(names_in(run.run_dir()), before) << what;
    }
}

// A replaced file keeps its permissions and stays where a link points; a new one gets those
// of any new file.
TEST(FileSafety, ReplacedFilesKeepModeAndLinks) {
    ProgramRun run;
    write_file(run.file("case.json"), case_of_twenty_points());
    write_file(run.file("kept.json"), kOld);
    fs::permissions(run.file("kept.json"), fs::perms(0640));
    fs::create_directory(run.file("results"));
    write_file(run.file("results/target.csv"), kOld);
    fs::create_symlink("results/target.csv", run.file("link.csv"));
    ASSERT_EQ(ProgramRun::exit_status(std::system(
                  ("umask 027 && " + run.command_line("--case case.json --json kept.json --csv link.csv") + " && " +
                   run.command_line("--case case.json --json new.json"))
                      .c_str())),
              0)
        << run.errors();
    EXPECT_EQ(fs::status(run.file("kept.json")).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(run.file("new.json")).permissions(), fs::perms(0640));  // 0666 less umask 027
    EXPECT_NE(file_text(run.file("kept.json")), kOld);
    EXPECT_TRUE(fs::is_symlink(run.file("link.csv")));
    EXPECT_EQ(file_text(run.file("results/target.csv")).rfind("x,y,z,", 0), 0u);
}

// A device, or a link to one, is written as it is and never replaced by a file: /dev/null
// takes the results, /dev/full refuses them and stays a device.
TEST(FileSafety, DevicesAreWrittenNotReplaced) {
    ProgramRun run;
    classic_folder(run);
    write_file(run.file("case.json"), case_of_twenty_points());
    fs::create_symlink("/dev/full", run.file("full.json"));
    EXPECT_EQ(ProgramRun::exit_status(std::system(run.command_line("--case case.json --json /dev/null").c_str())), 0)
        << run.errors();
    EXPECT_EQ(ProgramRun::exit_status(std::system(run.command_line("--case case.json --csv full.json").c_str())), 2);
    EXPECT_EQ(run.errors(), "terlfile: cannot write file \"full.json\": No space left on device\n");
    fs::remove(run.file("TERLOMA.out"));
    fs::create_symlink("/dev/full", run.file("TERLOMA.out"));
    EXPECT_EQ(ProgramRun::exit_status(std::system(run.command_line("").c_str())), 2);
    EXPECT_EQ(run.errors(), "terlfile: error while writing, unit 47, file \"TERLOMA.out\"\n");
    for (const char* device : {"/dev/null", "/dev/full"}) EXPECT_TRUE(fs::is_character_file(device)) << device;
    EXPECT_EQ(names_in(run.run_dir()),
              (std::set<std::string>{"TERLOMA.in", "TERLOMA.out", "gauss.qua", "case.json", "full.json"}));
}

// Starts `command` under /bin/sh without waiting for it.
pid_t start(const std::string& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return ProgramRun::exit_status(status);
}

// A run in a folder where another holds the report waits for it, says so, and writes its
// own report whole once the other is done.
TEST(FileSafety, SecondRunWaitsForTheFirst) {
    ProgramRun run;
    classic_folder(run);
    const int held = open(run.file("TERLOMA.out").c_str(), O_WRONLY | O_CLOEXEC);  // not in the run
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const pid_t second = start(run.command_line(""));
    const std::string waiting =
        "terlfile: waiting for the other run writing TERLOMA.out in this folder to end\n";
    for (int i = 0; i < 200 && run.errors() != waiting; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(run.errors(), waiting);
    EXPECT_EQ(run.report(), kOld);  // nothing written while the other run holds it
    close(held);
    EXPECT_EQ(finish(second), 0);
    EXPECT_EQ(run.errors(), waiting + file_text(kCases / "three-layer-dual/expected.errors"));
    EXPECT_EQ(run.report(), expected_report("three-layer-dual"));
}

// Runs started together on two decks of different reports: each report is one run's whole
// report.
TEST(FileSafety, ConcurrentRunsNeverMixTheReport) {
    ProgramRun run;
    classic_folder(run);
    const char* decks[] = {"three-layer-dual", "five-layer"};
    std::vector<pid_t> runs;
    for (int i = 0; i < 6; ++i) {
        // Each run opens the deck in place at its start; the next one finds the other deck.
        fs::copy_file(kCases / decks[i % 2] / "TERLOMA.in", run.file("deck.next"), fs::copy_options::overwrite_existing);
        fs::rename(run.file("deck.next"), run.file("TERLOMA.in"));
        runs.push_back(start("cd '" + run.run_dir().string() + "' && '" TERLFILE_PROGRAM "' > /dev/null 2>> '" +
                             (run.root() / "stderr").string() + "'"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (pid_t pid : runs) EXPECT_EQ(finish(pid), 0) << run.errors();
    const std::string report = run.report();
    EXPECT_TRUE(report == expected_report("three-layer-dual") || report == expected_report("five-layer")) << report;
    EXPECT_EQ(names_in(run.run_dir()), (std::set<std::string>{"TERLOMA.in", "TERLOMA.out", "gauss.qua"}));
}

}  // namespace

namespace {

// SIGTERM (as Ctrl-C, which a background shell job ignores) in the middle of writing: strace
// slows each write down so that the signal comes while the file is being written. The report
// keeps the records written whole, as the report written in place did; a picture goes; no
// temporary file stays.
TEST(FileSafety, SignalLeavesNoTemporaryFile) {
    if (std::system("command -v strace > /dev/null") != 0) GTEST_SKIP() << "strace is not installed";
    const std::string plot = TERLPLOT_PROGRAM;
    for (const auto& [program, arguments, output] :
         {std::tuple<std::string, std::string, std::string>{TERLFILE_PROGRAM, "", "TERLOMA.out"},
          {plot, "--profile p.svg", "p.svg"}}) {
        ProgramRun run;
        classic_folder(run);
        write_file(run.file(output.c_str()), kOld);
        const std::set<std::string> before = names_in(run.run_dir());
        const std::string environment = program == plot ? kPlotEnvironment + " " : "";
        const std::string slow = "exec env " + environment +
                                 "strace -o /dev/null -e trace=write -e inject=write:delay_enter=300000:when=8+";
        const pid_t pid = start(run.command_line(arguments, slow, program));
        // The temporary file appears once writing has begun (a picture's after its computation,
        // which takes several seconds under the sanitizers).
        bool writing = false;
        for (int i = 0; i < 2400 && !writing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            writing = names_in(run.run_dir()).size() > before.size();
        }
        ASSERT_TRUE(writing) << program;
        std::string children;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
            children += file_text(task.path() / "children");
        ASSERT_FALSE(children.empty()) << program;
        kill(std::stoi(children), SIGTERM);
        const int status = finish(pid);
        EXPECT_EQ(names_in(run.run_dir()), before) << program << ", status " << status << ": " << run.errors();
        const std::string after = run.report();
        if (output == "TERLOMA.out")
            EXPECT_TRUE(whole_records_of(after, expected_report("three-layer-dual"))) << after;
        else
            EXPECT_EQ(file_text(run.file(output.c_str())), kOld);
    }
}

}  // namespace

#include "START.hpp"
#include "run_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support/test_files.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using TempFolder = terl_test::TemporaryFolder;
using terl_test::file_text;

// Writes the whole file; a setup that cannot write stops the test.
void write_file(const fs::path& file, const std::string& text) {
    if (!terl_test::write_file(file, text)) throw std::runtime_error("cannot write " + file.string());
}

void write_script(const fs::path& file, const std::string& text) {
    write_file(file, text);
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Search path for the programs under test: the stub folder first, then only the system's
// own folders, so a real "dazuvav" or "terl" elsewhere can never be picked up.
std::string search_path(const fs::path& first) { return first.string() + ":/usr/bin:/bin"; }

struct Outcome {
    bool exited = false;  // ended normally rather than by a signal
    int status = -1;
    std::string out;
    std::string err;
};

// Runs PROGRAM with ARGS in folder WORK with PATH set to SEARCH and the variables in SET
// (a value, or none to unset), capturing standard output and standard error.
Outcome run_program(const fs::path& program, const std::vector<std::string>& args,
                    const fs::path& work, const std::string& search,
                    const std::vector<std::pair<std::string, std::optional<std::string>>>& set) {
    TempFolder capture;
    const std::string out_file = (capture.path() / "out").string();
    const std::string err_file = (capture.path() / "err").string();
    std::vector<std::string> arg_text{program.string()};
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : arg_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == -1) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) {
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(120);
        if (chdir(work.c_str()) != 0) _exit(121);
        setenv("PATH", search.c_str(), 1);
        for (const auto& [name, value] : set) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        execv(argv[0], argv.data());
        _exit(122);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    Outcome outcome;
    outcome.exited = WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.out = file_text(out_file);
    outcome.err = file_text(err_file);
    return outcome;
}

// Stub programs that append what they do to ran.log in the current directory. "dazuvav"
// takes a while and leaves dazuvav.done only at its very end, so "terl" can tell whether
// it was started after "dazuvav" had ended.
std::string dazuvav_stub(int exit_code) {
    return "#!/bin/sh\n"
           "echo 'dazuvav begins' >> ran.log\n"
           "echo 'dazuvav says hello'\n"
           "sleep 0.3\n"
           "echo 'dazuvav ends' >> ran.log\n"
           ": > dazuvav.done\n"
           "exit " + std::to_string(exit_code) + "\n";
}

std::string terl_stub(int exit_code) {
    return "#!/bin/sh\n"
           "if [ -e dazuvav.done ]; then\n"
           "  echo 'terl begins after dazuvav ended' >> ran.log\n"
           "else\n"
           "  echo 'terl begins without dazuvav ended' >> ran.log\n"
           "fi\n"
           "echo \"terl sees LAUNCHER_PROBE=$LAUNCHER_PROBE\" >> ran.log\n"
           "echo 'terl says hello'\n"
           "exit " + std::to_string(exit_code) + "\n";
}

// A stub folder ("bin") and an empty working folder ("work") in one temporary folder.
struct StubSetup {
    TempFolder root;
    fs::path bin = root.path() / "bin";
    fs::path work = root.path() / "work";

    // An exit code of -1 leaves that stub out.
    StubSetup(int dazuvav_exit, int terl_exit) {
        fs::create_directory(bin);
        fs::create_directory(work);
        if (dazuvav_exit >= 0) write_script(bin / "dazuvav", dazuvav_stub(dazuvav_exit));
        if (terl_exit >= 0) write_script(bin / "terl", terl_stub(terl_exit));
    }
};

constexpr int kMissing = -1;

const char* const kBothRanLog =
    "dazuvav begins\n"
    "dazuvav ends\n"
    "terl begins after dazuvav ended\n"
    "terl sees LAUNCHER_PROBE=handed on\n";

// ---------------------------------------------------------------------------------------------
// The program start, run as a user would, against stub commands.

// The stubs write no report.
const char* const kNoReport = "start: terl ended without a report TERLOMA.out\n";

TEST(Start, RunsDazuvavThenTerlAndEndsWithZero) {
    const struct {
        const char* what;
        int dazuvav_exit;  // kMissing: no such command
        int terl_exit;
        std::vector<std::string> args;
        std::optional<std::string> comspec;  // none: unset
        const char* log;
        const char* out;
        const char* err_mentions;  // nullptr: standard error holds start's own line alone
        const char* start_says;    // start's own last line on standard error
    } cases[] = {
        {"both present", 0, 0, {}, std::nullopt, kBothRanLog,
         "dazuvav says hello\nterl says hello\n", nullptr, kNoReport},
        {"dazuvav missing: the shell says so, terl still runs", kMissing, 0, {}, std::nullopt,
         "terl begins without dazuvav ended\nterl sees LAUNCHER_PROBE=handed on\n",
         "terl says hello\n", "dazuvav", kNoReport},
        {"dazuvav fails: terl still runs", 4, 0, {}, std::nullopt, kBothRanLog,
         "dazuvav says hello\nterl says hello\n", nullptr, kNoReport},
        {"terl fails: its code is not passed on, but said", 0, 3, {}, std::nullopt, kBothRanLog,
         "dazuvav says hello\nterl says hello\n", nullptr,
         "start: terl failed (exit status 3): see its message above\n"},
        {"terl missing: the shell was started, so 0", 0, kMissing, {}, std::nullopt,
         "dazuvav begins\ndazuvav ends\n", "dazuvav says hello\n", "terl",
         "start: terl failed: the command terl was not found\n"},
        {"COMSPEC naming no file is not read", 0, 0, {}, "/no/such/command.com", kBothRanLog,
         "dazuvav says hello\nterl says hello\n", nullptr, kNoReport},
        {"arguments are not read", 0, 0, {"--help", "terl"}, std::nullopt, kBothRanLog,
         "dazuvav says hello\nterl says hello\n", nullptr, kNoReport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StubSetup stubs(c.dazuvav_exit, c.terl_exit);
        const Outcome run =
            run_program(START_PATH, c.args, stubs.work, search_path(stubs.bin),
                        {{"LAUNCHER_PROBE", "handed on"}, {"COMSPEC", c.comspec}});
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(file_text(stubs.work / "ran.log"), c.log);
        EXPECT_EQ(run.out, c.out);  // nothing of the launcher's own
        const std::string says = c.start_says;
        ASSERT_GE(run.err.size(), says.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - says.size()), says);
        if (c.err_mentions == nullptr) {
            EXPECT_EQ(run.err, says);
        } else {
            EXPECT_NE(run.err.find(c.err_mentions), std::string::npos) << run.err;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The command runner on its own.

TEST(RunCommand, ProcessorThatCannotBeStartedRunsNothing) {
    TempFolder folder;
    const fs::path marker = folder.path() / "ran";
    // Shell text without a "#!" line: if anything fell back to running it through a shell,
    // the marker would appear.
    const std::string leaves_marker = "echo ran > '" + marker.string() + "'\n";
    const fs::path not_executable = folder.path() / "plain.txt";
    write_file(not_executable, leaves_marker);
    const fs::path no_format = folder.path() / "no-format";
    write_script(no_format, leaves_marker);

    const struct {
        const char* what;
        std::string processor;
    } cases[] = {
        {"empty path", ""},
        {"no such file", (folder.path() / "no-such-shell").string()},
        {"a folder", folder.path().string()},
        {"a file without execute permission", not_executable.string()},
        {"an executable file of no known format", no_format.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool started = true;
        int exit = 0;
        run_command(c.processor, "echo ran > '" + marker.string() + "'", started, exit);
        EXPECT_FALSE(started);
        EXPECT_EQ(exit, -1);
        EXPECT_FALSE(fs::exists(marker));
    }
}

TEST(RunCommand, StartedWhateverTheCommandDid) {
    TempFolder folder;
    const std::string marker = "'" + (folder.path() / "ran").string() + "'";
    const struct {
        const char* what;
        std::string command;
        int exit;
    } cases[] = {
        {"ends with 0", "echo ran > " + marker, 0},
        {"ends with 7", "echo ran > " + marker + "; exit 7", 7},
        {"command not found", "echo ran > " + marker + "; no-such-command-here 2>/dev/null", 127},
        {"shell killed by a signal", "echo ran > " + marker + "; kill -9 $$", 128 + 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder.path() / "ran");
        bool started = false;
        int exit = -1;
        run_command("/bin/sh", c.command, started, exit);
        EXPECT_TRUE(started);
        EXPECT_EQ(exit, c.exit);
        EXPECT_EQ(file_text(folder.path() / "ran"), "ran\n");
    }
}

TEST(RunCommand, WaitsUntilTheCommandHasEnded) {
    TempFolder folder;
    const fs::path marker = folder.path() / "done";
    bool started = false;
    int exit = -1;
    run_command("/bin/sh", "sleep 0.3; echo done > '" + marker.string() + "'", started, exit);
    EXPECT_TRUE(started);
    EXPECT_EQ(file_text(marker), "done\n");  // already there when the runner returns
}

// Output the launcher still holds in its buffers must come out before the command's own.
TEST(RunCommand, FlushesBufferedOutputBeforeStarting) {
    TempFolder folder;
    const fs::path captured = folder.path() / "stdout";
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        const int out = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0) _exit(120);
        // Standard output to a file is fully buffered: without a flush these stay behind.
        std::printf("from printf\n");
        std::cout << "from cout\n";
        bool started = false;
        int exit = -1;
        run_command("/bin/sh", "echo from the command", started, exit);
        std::fflush(nullptr);
        _exit(started ? 0 : 121);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(file_text(captured), "from printf\nfrom cout\nfrom the command\n");
}

// ---------------------------------------------------------------------------------------------
// The sequence of START with a runner chosen by the test.

TEST(StartSequence, StatusFollowsOnlyWhetherTerlCouldBeStarted) {
    const struct {
        bool dazuvav_starts;
        bool terl_starts;
        int status;
    } cases[] = {
        {true, true, 0},
        {false, true, 0},
        {true, false, 255},
        {false, false, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "dazuvav started " << c.dazuvav_starts
                                          << ", terl started " << c.terl_starts);
        std::vector<std::pair<std::string, std::string>> calls;
        const CommandRunner fake = [&](const std::string& processor, const std::string& command,
                                       bool& started, int& exit) {
            calls.emplace_back(processor, command);
            started = command == "dazuvav" ? c.dazuvav_starts : c.terl_starts;
            exit = started ? (command == "dazuvav" ? 5 : 3) : -1;
        };
        int status = -1;
        int terl_exit = 0;
        START("/some/shell", fake, status, terl_exit);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(terl_exit, c.terl_starts ? 3 : -1);
        const std::vector<std::pair<std::string, std::string>> expected{
            {"/some/shell", "dazuvav"}, {"/some/shell", "terl"}};
        EXPECT_EQ(calls, expected);
    }
}

// Changes the current directory and PATH of this process for one test and puts them back.
class ScopedWorkAndPath {
public:
    ScopedWorkAndPath(const fs::path& work, const std::string& search)
        : old_work_(fs::current_path()) {
        if (const char* old = std::getenv("PATH")) old_path_ = old;
        fs::current_path(work);
        setenv("PATH", search.c_str(), 1);
    }
    ~ScopedWorkAndPath() {
        std::error_code ignored;
        fs::current_path(old_work_, ignored);
        if (old_path_) {
            setenv("PATH", old_path_->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }
    ScopedWorkAndPath(const ScopedWorkAndPath&) = delete;
    ScopedWorkAndPath& operator=(const ScopedWorkAndPath&) = delete;

private:
    fs::path old_work_;
    std::optional<std::string> old_path_;
};

TEST(StartSequence, WithTheRealRunner) {
    const struct {
        const char* processor;
        int status;
        const char* log;
    } cases[] = {
        {"/bin/sh", 0, kBothRanLog},
        {"/no/such/shell", 255, ""},  // nothing runs at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processor);
        StubSetup stubs(0, 0);
        setenv("LAUNCHER_PROBE", "handed on", 1);
        int status = -1;
        int terl_exit = 0;
        {
            ScopedWorkAndPath here(stubs.work, search_path(stubs.bin));
            START(c.processor, run_command, status, terl_exit);
        }
        EXPECT_EQ(terl_exit, c.status == 0 ? 0 : -1);
        unsetenv("LAUNCHER_PROBE");
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(file_text(stubs.work / "ran.log"), c.log);
        EXPECT_EQ(fs::exists(stubs.work / "dazuvav.done"), c.status == 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The whole job: start runs the real analysis program under the command name terl.

// Published 6-point Gauss-Legendre abscissae and weights, negative half in ascending order.
const char* const kGaussSix =
    "6\n"
    "-0.9324695142 0.1713244924\n"
    "-0.6612093865 0.3607615730\n"
    "-0.2386191861 0.4679139346\n";

const char* const kSmallDeck =
    "2\n"
    "1000 100\n"
    "0.35 0.40\n"
    "200\n"
    "40000 0.7\n"
    "1\n"
    "100 0\n"
    "1\n";

// Puts gauss.qua and TERLOMA.in into FOLDER: the shipped quadrature table and an example deck
// when there are any, otherwise a small two-layer deck. Returns where the deck came from.
std::string place_inputs(const fs::path& folder) {
    const fs::path examples = EXAMPLES_DIR;
    std::vector<fs::path> decks;
    std::error_code ec;
    if (fs::is_regular_file(examples / "gauss.qua", ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(examples, ec)) {
            if (entry.is_regular_file() && entry.path().extension() == ".in") {
                decks.push_back(entry.path());
            }
        }
    }
    if (decks.empty()) {
        write_file(folder / "gauss.qua", std::string(kGaussSix) + kGaussSix + kGaussSix);
        write_file(folder / "TERLOMA.in", kSmallDeck);
        return "small deck written by the test";
    }
    // A deck named like the real input comes first; otherwise the first by path.
    std::sort(decks.begin(), decks.end(), [](const fs::path& a, const fs::path& b) {
        const bool a_named = a.filename() == "TERLOMA.in";
        const bool b_named = b.filename() == "TERLOMA.in";
        return a_named != b_named ? a_named : a < b;
    });
    fs::copy_file(examples / "gauss.qua", folder / "gauss.qua");
    fs::copy_file(decks.front(), folder / "TERLOMA.in");
    return decks.front().string();
}

TEST(StartEndToEnd, RealTerlWritesTheSameReportAsTerlfileRunDirectly) {
    const fs::path terl = TERL_PATH;
    if (terl.empty() || !fs::exists(terl)) {
        GTEST_SKIP() << "the command terl is not built in this tree yet (target terlfile)";
    }
    TempFolder root;
    const fs::path bin = root.path() / "bin";
    const fs::path via_start = root.path() / "via-start";
    const fs::path direct = root.path() / "direct";
    for (const auto& f : {bin, via_start, direct}) fs::create_directory(f);
    // A stand-in input screen that changes nothing.
    write_script(bin / "dazuvav", "#!/bin/sh\nexit 0\n");
    const std::string source = place_inputs(via_start);
    place_inputs(direct);
    SCOPED_TRACE("inputs: " + source);

    const std::string search = bin.string() + ":" + terl.parent_path().string() + ":/usr/bin:/bin";
    const Outcome started = run_program(START_PATH, {}, via_start, search, {});
    const Outcome reference = run_program(terl, {}, direct, search, {});

    ASSERT_TRUE(reference.exited);
    ASSERT_EQ(reference.status, 0) << reference.err;
    ASSERT_TRUE(started.exited);
    EXPECT_EQ(started.status, 0) << started.err;
    const std::string report = file_text(via_start / "TERLOMA.out");
    EXPECT_FALSE(report.empty());
    EXPECT_EQ(report, file_text(direct / "TERLOMA.out"));
    EXPECT_EQ(started.out, reference.out);  // the console of terl passes through unchanged
    // start's own line, after terl's standard error, counts the report's result rows.
    int rows = 0;
    bool table = false;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (table && !line.empty()) ++rows;
        table = table || line.find("    Z        R      SigmaZ") == 0;
    }
    ASSERT_TRUE(table);
    EXPECT_EQ(started.err, reference.err + "start: TERLOMA.out written: " + std::to_string(rows) +
                               (rows == 1 ? " row\n" : " rows\n"));
}

}  // namespace

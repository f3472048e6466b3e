// Wall time of whole runs of terlfile on the example decks and the heavy decks of bench/decks
// (start to exit, report written), next to the same program on the straightforward FINAL.
//   build/bench/deck_bench

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

extern char** environ;

namespace {

// The examples, and heavy five-layer decks (30 points from the surface to 3 m under a single
// wheel, 15 under a dual wheel) where the check by the engine shows.
const char* const kExamples[] = {"examples/three-layer-dual", "examples/single-wheel",
                                 "examples/five-layer", "bench/decks/five-layer-single",
                                 "bench/decks/five-layer-dual"};

void run_program(const char* program) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const bool started = posix_spawn(&pid, program, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (started) waitpid(pid, &status, 0);
    if (!started || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// args: example index, 0 fast or 1 straightforward.
void BM_Deck(benchmark::State& state) {
    const char* example = kExamples[state.range(0)];
    const char* program = state.range(1) == 0 ? TERLFILE_PROGRAM : TERLFILE_REFERENCE_PROGRAM;
    std::string pattern = (fs::temp_directory_path() / "terl-bench-XXXXXX").string();
    const fs::path folder = mkdtemp(pattern.data());
    fs::copy_file(fs::path(TERL_SOURCE_DIR) / example / "TERLOMA.in",
                  folder / "TERLOMA.in");
    fs::copy_file(fs::path(TERL_SOURCE_DIR) / "examples/gauss.qua", folder / "gauss.qua");
    const fs::path here = fs::current_path();
    fs::current_path(folder);
    for (auto _ : state) run_program(program);
    fs::current_path(here);
    fs::remove_all(folder);
    state.SetLabel(std::string(example) + (state.range(1) == 0 ? "" : ", straightforward"));
}

BENCHMARK(BM_Deck)
    ->ArgNames({"example", "reference"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

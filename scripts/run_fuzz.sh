#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz and fuzzes each for a bounded time, starting from the seeds under
# tests/fuzz/corpus/. Fails on any finding; the input that caused it is kept as
# build-fuzz/findings/<target>-crash-... (or -timeout-, -leak-, -oom-).
# The case and F25 readers are small and fast: each gets a fifth of that time, at least a second.
# Usage: scripts/run_fuzz.sh [seconds per target, default 25]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-25}

bash scripts/install_deps.sh fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERL_FUZZ=ON \
  -DBUILD_TESTING=OFF -DTERL_BENCHMARKS=OFF
cmake --build build-fuzz -j 2 --target fuzz_free_format_reader fuzz_terlfile fuzz_case_reader \
  fuzz_f25_reader

# New inputs go to a scratch corpus; the seeds in the tree stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/findings
failed=()
for target in fuzz_free_format_reader fuzz_terlfile fuzz_case_reader fuzz_f25_reader; do
  mkdir -p "$work/$target"
  time_for=$seconds
  if [ "$target" = fuzz_case_reader ] || [ "$target" = fuzz_f25_reader ]; then time_for=$(( seconds / 5 > 0 ? seconds / 5 : 1 )); fi
  echo "== $target: ${time_for} s"
  # Absolute paths: fuzz_terlfile runs in its own scratch folder. Standard output and error
  # of the code under test are dropped (every error stop prints a line); findings still show.
  if ! "build-fuzz/tests/fuzz/$target" "$work/$target" "$root/tests/fuzz/corpus/$target" \
      -max_total_time="$time_for" -timeout=10 -max_len=4096 -close_fd_mask=3 \
      -print_final_stats=1 -artifact_prefix="$root/build-fuzz/findings/$target-"; then
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzzing found a fault in: ${failed[*]} (inputs under build-fuzz/findings/)" >&2
  exit 1
fi
echo "Fuzzing found nothing."

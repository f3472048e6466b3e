#!/usr/bin/env bash
# Cross build for 64-bit ARM Linux (aarch64): the library, terlfile and their C++ tests, built
# with Debian's g++-aarch64-linux-gnu (cmake/aarch64-linux-gnu.cmake) and run under
# qemu-aarch64. Then terlfile, under qemu, on every deck of tests/driver/cases (the shipped
# examples among them): report, console, standard error and exit status byte for byte those
# the x86-64 build is tested against. With a native terlfile (build/terlfile/terlfile, or
# TERLFILE_NATIVE), the accurate rows of the examples are compared with its rows as well.
# Usage: scripts/cross_aarch64.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
jobs="${JOBS:-$(nproc)}"
out="$root/build-aarch64"
sysroot=/usr/aarch64-linux-gnu

bash scripts/install_deps.sh aarch64

# Google Test for the target, from the sources Debian ships with libgtest-dev; built once.
if [ ! -f "$out/stage/lib/libgtest_main.a" ]; then
  cmake -S /usr/src/googletest -B "$out/googletest" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$out/stage" >/dev/null
  cmake --build "$out/googletest" -j "$jobs" >/dev/null
  cmake --install "$out/googletest" >/dev/null
fi

# The library and terlfile alone: no input screen, pictures, Python module or benchmarks.
cmake -S . -B "$out/terl" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$out/stage" \
  -DTERL_SCREEN=OFF -DTERL_PLOT=OFF -DTERL_PYTHON=OFF -DTERL_BACK=OFF -DTERL_BENCHMARKS=OFF >/dev/null
# The test programs that run in one process. Those that start terlfile itself cannot run it
# under qemu (it would need the kernel to run ARM programs); the decks below stand for them.
tests=(solver_tests solver_alloc_tests fast_path_tests driver_tests engine_tests library_tests)
cmake --build "$out/terl" -j "$jobs" --target terl terlfile "${tests[@]}"
readelf -h "$out/terl/terlfile/terlfile" | grep -q 'Machine: *AArch64' || {
  echo "$out/terl/terlfile/terlfile is not an aarch64 program" >&2
  exit 1
}

# The programs not built register as *_NOT_BUILT. library_tests' accurate rows are compared
# with terlfile's (a process of its own): done by the comparison below instead. Left out for
# time, each 25 s to 160 s under qemu (eight minutes together, against three for the rest): the
# long sweeps of the classic Bessel functions and their zeros, of the number fields and of
# the half-space, the engine's repeated runs and the library's two threads.
slow='solver.Bess.WithinToleranceAcrossTheRange|solver.Besrot.ZeroTablesAgreeWithIndependentZeros'
slow+='|solver.FinalTest.HalfSpaceOffTheAxis|solver.FinalTest.ResultsFiniteAtEveryDepth'
slow+='|FieldFormat.FreeFormatRealRandomBitPatterns|FieldFormat.FreeFormatRealEveryFloatInNarrowRanges'
slow+='|engine.EngineRun.ForgettingRememberedValuesChangesNothing|ClassicApi.EvaluatorsOnTwoThreadsGiveTheBitsOfOne'
ctest --test-dir "$out/terl" --output-on-failure -j "$jobs" \
  -E "NOT_BUILT|ClassicApi.AccurateRunDeckGivesTheRowsOfTheAccurateProgram|$slow"

run_aarch64() { qemu-aarch64 -L "$sysroot" "$out/terl/terlfile/terlfile" "$@"; }

# Every deck of the case folders, as terlfile_tests runs it on x86-64: an old report in place,
# no input, console and errors kept apart.
failed=0
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for folder in tests/driver/cases/*/; do
  name="$(basename "$folder")"
  run="$scratch/$name"
  mkdir -p "$run"
  cp "$folder/TERLOMA.in" examples/gauss.qua "$run/"
  echo "an old report" >"$run/TERLOMA.out"
  status=0
  (cd "$run" && run_aarch64 >"$scratch/$name.console" 2>"$scratch/$name.errors" </dev/null) || status=$?
  errors=/dev/null
  [ -f "$folder/expected.errors" ] && errors="$folder/expected.errors"
  if [ "$status" = "$(cat "$folder/expected.status")" ] && cmp -s "$run/TERLOMA.out" "$folder/expected.out" &&
    cmp -s "$scratch/$name.console" "$folder/expected.console" && cmp -s "$scratch/$name.errors" "$errors"; then
    echo "aarch64 $name: report, console, errors and status as on x86-64"
  else
    echo "aarch64 $name: DIFFERS (status $status)" >&2
    diff "$folder/expected.out" "$run/TERLOMA.out" >&2 || true
    diff "$folder/expected.console" "$scratch/$name.console" >&2 || true
    failed=1
  fi
done

# The shipped examples' accurate rows against the native program's, when there is one.
native="${TERLFILE_NATIVE:-$root/build/terlfile/terlfile}"
if [ -x "$native" ]; then
  for deck in examples/*/TERLOMA.in; do
    name="$(basename "$(dirname "$deck")")"
    for side in native aarch64; do
      mkdir -p "$scratch/accurate-$side-$name"
      cp "$deck" examples/gauss.qua "$scratch/accurate-$side-$name/"
    done
    (cd "$scratch/accurate-native-$name" && "$native" --accurate >console </dev/null)
    (cd "$scratch/accurate-aarch64-$name" && run_aarch64 --accurate >console </dev/null)
    if diff -r "$scratch/accurate-native-$name" "$scratch/accurate-aarch64-$name" >&2; then
      echo "aarch64 $name --accurate: same files and console as the native program"
    else
      failed=1
    fi
  done
fi
exit "$failed"

#!/usr/bin/env bash
# Builds the analysis program and runs it on one of the example decks in a scratch folder,
# then prints the report. Usage: scripts/run_example.sh [three-layer-dual|single-wheel|five-layer]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
example="${1:-three-layer-dual}"
if [ ! -f "examples/$example/TERLOMA.in" ]; then
  echo "No example \"$example\"; choose one of: $(ls examples | grep -v '\.qua$' | tr '\n' ' ')" >&2
  exit 1
fi

bash scripts/install_deps.sh
# The build's own output goes to a log, shown only when the build fails.
mkdir -p build
log="$root/build/run_example.log"
echo "Building terlfile (log in build/run_example.log) ..."
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j "$(nproc)" --target terlfile; } > "$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; the whole log is in build/run_example.log" >&2
  exit 1
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "examples/$example/TERLOMA.in" examples/gauss.qua "$scratch/"
status=0
(cd "$scratch" && "$root/build/terlfile/terlfile" > console.txt) || status=$?
echo
echo "Example $example: the report TERLOMA.out that build/terlfile/terlfile wrote"
echo
cat "$scratch/TERLOMA.out"
exit "$status"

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
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target terlfile

scratch="$(mktemp -d)"
cp "examples/$example/TERLOMA.in" examples/gauss.qua "$scratch/"
status=0
(cd "$scratch" && "$root/build/terlfile/terlfile" > console.txt) || status=$?
echo
echo "Example $example, run in $scratch (console output in console.txt there)."
echo "Report TERLOMA.out:"
echo
cat "$scratch/TERLOMA.out"
exit "$status"

#!/usr/bin/env bash
# Builds everything (programs, tests, benchmarks, the web page) and runs every test (the
# browser tests too).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The web page: the engine in WebAssembly, in Debian's chromium, against terlfile's numbers.
bash scripts/build_web.sh build
bash scripts/test_web.sh build

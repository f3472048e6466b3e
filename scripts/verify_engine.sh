#!/usr/bin/env bash
# Builds the accurate engine's verification program and prints the table of cases with the
# worst error of each component, at the requested accuracy given (default 1e-4).
# Usage: scripts/verify_engine.sh [tolerance]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target engine_verify -j "$(nproc)" >/dev/null
build/tests/engine/engine_verify "${1:-1e-4}"

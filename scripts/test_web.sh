#!/usr/bin/env bash
# The web page's browser tests: Debian's chromium, headless, on the page that
# scripts/build_web.sh built, its numbers compared with terlfile's.
# Usage: scripts/test_web.sh [BUILD_DIR [SCREENSHOT.png]]   (default: build; terlfile from there)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
[ -x "$build/terlfile/terlfile" ] || { echo "no $build/terlfile/terlfile: build terlfile first" >&2; exit 1; }
[ -f "$build/web/site/index.html" ] || { echo "no page in $build/web/site: run scripts/build_web.sh" >&2; exit 1; }
export TERL_WEB_BUILD="$build/web" TERL_TERLFILE="$build/terlfile/terlfile"
[ -z "${2:-}" ] || export TERL_WEB_PICTURE="$(realpath -m "$2")"
node --test web/tests/

#!/usr/bin/env bash
# Builds the web page: the engine and the case files compiled to WebAssembly with Debian's
# emscripten, the page beside them in build/web/site/ (serve that folder, e.g. with
# `python3 -m http.server`), and the browser tests' packages from npm in build/web/.
# Installs what it needs when it is missing (Debian packages, as root).
# Usage: scripts/build_web.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-build}/web")

need=()
command -v em++ >/dev/null 2>&1 || need+=(emscripten)
command -v chromium >/dev/null 2>&1 || need+=(chromium)   # the browser tests
command -v node >/dev/null 2>&1 || need+=(nodejs)
command -v npm >/dev/null 2>&1 || need+=(npm)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing: ${need[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${need[@]}"
  else
    echo "Missing for the web page. Install them with:" >&2
    echo "  sudo apt-get install --no-install-recommends ${need[*]}" >&2
    exit 1
  fi
fi

# Debian's emscripten runs its tools with node and finds acorn among Debian's node modules;
# a node from elsewhere does not look there by itself. Its system libraries come built with
# the package, in a cache it only reads (any user can build; nothing is written there).
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

mkdir -p "$out/obj" "$out/include" "$out/site"
# nlohmann's header alone: the rest of /usr/include is the host's, not emscripten's. And
# <memory_resource>, which emscripten's C++ library lacks.
ln -sfn /usr/include/nlohmann "$out/include/nlohmann"
ln -sfn "$root/web/compat/memory_resource" "$out/include/memory_resource"

# The same rules as the native build: no fast-math, no contraction into fused multiply-adds.
flags=(-std=c++20 -O2 -fexceptions -ffp-contract=off -fno-fast-math
       -Wall -Wextra -Wpedantic -Wshadow -I"$root/include" -I"$root/solver" -isystem "$out/include")
sources=(engine/bessel.cpp engine/checks.cpp engine/disk_integrals.cpp engine/engine.cpp
         engine/hankel_ladder.cpp solver/kernels/huge_page_memory.cpp engine/layer_system.cpp
         engine/principal_stresses.cpp engine/quadrature_rules.cpp engine/shortest_number.cpp
         engine/case_io.cpp
         web/src/analysis_entry.cpp)
objects=()
running=0
for s in "${sources[@]}"; do
  o="$out/obj/$(basename "${s%.cpp}").o"
  objects+=("$o")
  # Again when the source or any header it may include is newer than its object.
  if [ -f "$o" ] && [ -z "$(find "$root/include" "$root/engine" "$root/solver/kernels" "$root/web/compat" -type f -newer "$o" -print -quit)" ] &&
     [ ! "$root/$s" -nt "$o" ]; then
    continue
  fi
  echo "em++ $s"
  em++ "${flags[@]}" -c "$root/$s" -o "$o" &
  running=$((running + 1))
  if [ "$running" -ge "$(nproc)" ]; then wait -n; running=$((running - 1)); fi
done
while [ "$running" -gt 0 ]; do wait -n; running=$((running - 1)); done

em++ "${objects[@]}" -o "$out/site/terl.js" -O2 -fexceptions --bind \
  -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=createTerl -sALLOW_MEMORY_GROWTH=1 \
  -sDISABLE_EXCEPTION_CATCHING=0
cp "$root/web/index.html" "$root/web/page.js" "$root/web/pictures.js" "$root/web/page.css" "$out/site/"

# The browser tests' packages, as pinned; no browser download: the tests drive Debian's.
cp "$root/web/package.json" "$root/web/package-lock.json" "$out/"
if [ ! -d "$out/node_modules" ] || [ "$root/web/package-lock.json" -nt "$out/node_modules" ]; then
  (cd "$out" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  touch "$out/node_modules"
fi
echo "The page: $out/site (serve it with: cd $out/site && python3 -m http.server)"

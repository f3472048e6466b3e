#!/usr/bin/env bash
# Fails when a folder includes a header of a layer above it. From the bottom: the vector
# kernels; the classic routines, their fast path and the engine (with the engine's public
# headers); the library (the classic deck, the classic API); what the programs share; the
# programs.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A level=(
  [solver/kernels]=0
  [solver]=1 [solver/fast]=1 [engine]=1
  [driver]=2 [library]=2 [backcalc]=2
  [program]=3
  [terlfile]=4 [plot]=4 [screen]=4 [launcher]=4 [python]=4 [terlback]=4
)
# The public headers: the engine's own, and the classic API the library implements.
header_level() {
  case "$1" in
    terl/classic.hpp) echo 2 ;;
    terl/*) echo 1 ;;
    *) echo "" ;;
  esac
}

status=0
for folder in "${!level[@]}"; do
  for file in "$folder"/*.cpp "$folder"/*.hpp; do
    [ -f "$file" ] || continue
    while read -r header; do
      found="$(header_level "$header")"
      if [ -z "$found" ]; then
        if [ -f "$folder/$header" ]; then
          found="${level[$folder]}"
        else
          for other in "${!level[@]}"; do
            if [ -f "$other/$header" ]; then found="${level[$other]}"; fi
          done
        fi
      fi
      if [ -n "$found" ] && [ "$found" -gt "${level[$folder]}" ]; then
        echo "$file includes $header from a layer above it" >&2
        status=1
      fi
    done < <(sed -n 's/^#include "\(.*\)"/\1/p' "$file")
  done
done
[ "$status" -eq 0 ] && echo "includes go one way: no folder includes a header of a layer above it"
exit "$status"

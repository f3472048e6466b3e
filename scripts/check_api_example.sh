#!/usr/bin/env bash
# Installs the library and the programs into a fresh prefix from a build without tests and
# benchmarks, checks that every symbol the installed archives define lies inside namespace
# terl, builds examples/api against the installed package as a project of its own, and
# checks that its rows are the report's rows of the analysis program for the shipped examples.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTERL_BENCHMARKS=OFF > /dev/null
cmake --build "$work/build" -j "$(nproc)" > /dev/null
cmake --install "$work/build" --prefix "$work/prefix" > /dev/null

# A program linking the package must not meet our names outside terl. Global symbols are
# judged by their mangled names: inside terl (also vtables, type data, guards and statics of
# it), or instances of the standard library's, nlohmann-json's and Eigen's templates and inline
# functions.
status=0
inside='^_Z(T[VISTHW]|G[VR]|Thn?[0-9]+_|Tvn?[0-9]+_n?[0-9]+_)?Z?N?[rVK]*[RO]?(4terl|St|S[absiod]|9__gnu_cxx|8nlohmann|5Eigen)'
nm --defined-only -g "$work"/prefix/lib/*.a | awk 'NF == 3 {print $3}' | sort -u > "$work/symbols"
escaped="$(grep -vE "$inside" "$work/symbols" | grep -vE '^(DW\.ref\..*|main)$' || true)"
if [ -n "$escaped" ]; then
  echo "installed archives: symbols outside namespace terl:" >&2
  echo "$escaped" | c++filt >&2
  status=1
else
  echo "installed archives: $(wc -l < "$work/symbols") global symbols, none outside namespace terl (besides instances of std, nlohmann-json and Eigen templates)"
fi

cmake -S examples/api -B "$work/api" -DCMAKE_PREFIX_PATH="$work/prefix" > /dev/null
cmake --build "$work/api" > /dev/null

for example in three-layer-dual single-wheel five-layer; do
  run="$work/run-$example"
  mkdir -p "$run"
  cp "examples/$example/TERLOMA.in" "$work/prefix/share/terl/gauss.qua" "$run/"
  (cd "$run" && "$work/prefix/bin/terl" > /dev/null)
  # The report's rows: the lines after the column heading.
  sed -n '/SigmaZ/,$p' "$run/TERLOMA.out" | tail -n +2 > "$run/expected"
  "$work/api/report_rows" "$run/TERLOMA.in" > "$run/got" 2> /dev/null
  if cmp -s "$run/expected" "$run/got"; then
    echo "examples/api on $example: the report's $(wc -l < "$run/got") rows"
  else
    echo "examples/api on $example: rows differ from the report" >&2
    diff "$run/expected" "$run/got" >&2 || true
    status=1
  fi
done
exit "$status"

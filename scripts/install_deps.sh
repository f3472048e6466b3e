#!/usr/bin/env bash
# Installs what the build needs when it is missing (Debian packages, as root), or says exactly
# what to install. Usage: scripts/install_deps.sh [fuzz|aarch64]
set -euo pipefail

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -f /usr/include/form.h ] || need+=(libncurses-dev)  # the input screen: ncurses and its forms
command -v tmux >/dev/null 2>&1 || need+=(tmux)      # the input screen's tests type into it
command -v strace >/dev/null 2>&1 || need+=(strace)  # the file tests slow a run down to interrupt it mid-write
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
[ -f /usr/include/eigen3/Eigen/Core ] || need+=(libeigen3-dev)
# The Python module: Debian's own interpreter (the default python3 may be another one).
has_py() { [ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import $1" >/dev/null 2>&1; }
[ -x /usr/bin/python3 ] || need+=(python3)
[ -f /usr/include/pybind11/pybind11.h ] || need+=(pybind11-dev)
ls /usr/include/python3*/Python.h >/dev/null 2>&1 || need+=(python3-dev)
has_py numpy || need+=(python3-numpy)
has_py pytest || need+=(python3-pytest)
has_py distributed || need+=(python3-distributed)
has_py pandas || need+=(python3-pandas)
# terlplot: PLplot and its cairo drivers (PNG, PDF); rsvg-convert to look at the SVG pictures.
# Without recommends: libplplot-dev would bring the OCaml and Lua bindings.
lean=()
[ -f /usr/include/plplot/plplot.h ] || lean+=(libplplot-dev)
ls /usr/lib/*/plplot*/drivers/cairo.so >/dev/null 2>&1 || lean+=(plplot-driver-cairo)
command -v rsvg-convert >/dev/null 2>&1 || lean+=(librsvg2-bin)
if [ "${1:-}" = fuzz ]; then
  command -v clang++ >/dev/null 2>&1 || need+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    need+=(libclang-rt-14-dev)
fi
# The cross build for 64-bit ARM: the cross compiler with its C and C++ libraries, qemu to run
# what it builds, and the sources of Google Test to build it for ARM.
if [ "${1:-}" = aarch64 ]; then
  command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || need+=(g++-aarch64-linux-gnu)
  [ -f /usr/aarch64-linux-gnu/include/stdio.h ] || need+=(libc6-dev-arm64-cross)
  ls /usr/aarch64-linux-gnu/include/c++/*/vector >/dev/null 2>&1 || need+=(libstdc++-12-dev-arm64-cross)
  command -v qemu-aarch64 >/dev/null 2>&1 || lean+=(qemu-user)
  [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
fi

[ ${#need[@]} -eq 0 ] && [ ${#lean[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing: ${need[*]} ${lean[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  [ ${#need[@]} -eq 0 ] || apt-get install -y -qq "${need[@]}"
  [ ${#lean[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${lean[@]}"
else
  echo "Missing build dependencies. Install them with:" >&2
  [ ${#need[@]} -eq 0 ] || echo "  sudo apt-get install ${need[*]}" >&2
  [ ${#lean[@]} -eq 0 ] || echo "  sudo apt-get install --no-install-recommends ${lean[*]}" >&2
  exit 1
fi

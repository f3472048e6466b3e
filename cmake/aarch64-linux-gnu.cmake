# Cross build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu); test
# programs run under qemu-aarch64 (qemu-user), with the cross C and C++ libraries.
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TERL_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TERL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TERL_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TERL_CROSS_TRIPLE})
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${TERL_CROSS_TRIPLE})

# Libraries and headers of the target only; host programs; packages from both, so that the
# header-only ones (CLI11, nlohmann-json) and packages built for the target in a prefix of
# their own (CMAKE_PREFIX_PATH) are found.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

// Memory for the engine's work storage on transparent huge pages, where the system gives them
// on request. The first touch of every small page is a fault, which on a virtual machine can
// cost ten microseconds: a run of a few dozen points would spend milliseconds faulting in its
// kernels, Bessel values and ladders page by page, where a huge page takes one fault.
#pragma once

#include <cstddef>
#include <memory_resource>

namespace terl::detail {

inline constexpr std::size_t kHugePage = std::size_t(1) << 21;

// Blocks of whole huge pages, each asked to be backed by huge pages (a hint: without them, small
// pages). For the upstream of an arena: every block is at least one huge page.
std::pmr::memory_resource* huge_page_memory();

// The first block an arena on huge_page_memory() should ask for: one huge page, less room for
// the arena's own bookkeeping at the block's end (more would start a second huge page).
inline constexpr std::size_t kFirstArenaBlock = kHugePage - 4096;

}  // namespace terl::detail

// Memory for work storage on transparent huge pages, where the system gives them on request.
// The first touch of every small page is a fault, which on a virtual machine can cost ten
// microseconds: a run of a few dozen points would spend milliseconds faulting in its tables,
// Bessel values and ladders page by page, where a huge page takes one fault. Shared by the
// classic evaluation and the engine, so that a page one has finished with serves the other.
#pragma once

#include <cstddef>
#include <memory_resource>

namespace terl::detail {

inline constexpr std::size_t kHugePage = std::size_t(1) << 21;
inline constexpr std::size_t kHalfHugePage = kHugePage / 2;

// Blocks of huge pages, each asked to be backed by huge pages (a hint: without them, small
// pages): a block of up to half a page is half of one (the other half serves the next such
// block), a larger one whole pages. Pages given back are kept for the next blocks, a few of
// them. Safe to use from several threads.
std::pmr::memory_resource* huge_page_memory();

// The first block an arena on huge_page_memory() should ask for: half a huge page, less room
// for the arena's own bookkeeping at the block's end (more would take a whole page).
inline constexpr std::size_t kFirstArenaBlock = kHalfHugePage - 4096;

}  // namespace terl::detail

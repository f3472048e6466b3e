#include "kernels/huge_page_memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using terl::detail::huge_page_memory;
using terl::detail::kHalfHugePage;
using terl::detail::kHugePage;

namespace {

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
std::uintptr_t page_of(const void* p) { return address(p) & ~(kHugePage - 1); }

}  // namespace

// Two blocks of half a page share one page, each its own half: writing all of one leaves the
// other as it was. Given back, the two halves make the page whole again, and the next whole
// block is that page (it is neither cleared nor faulted in again).
TEST(HugePageMemory, HalvesShareAPageAndGiveItBackWhole) {
    std::pmr::memory_resource* memory = huge_page_memory();
    // Halves left free before this test are handed out first: take blocks until two are the
    // halves of one page.
    std::vector<void*> taken;
    void* first = nullptr;
    void* second = nullptr;
    for (int i = 0; i < 64 && second == nullptr; ++i) {
        void* p = memory->allocate(kHalfHugePage - 4096, 64);
        ASSERT_EQ(address(p) % kHalfHugePage, 0u) << "a half starts on a half page";
        for (void* q : taken) {
            if (page_of(q) == page_of(p)) {
                first = q;
                second = p;
            }
        }
        taken.push_back(p);
    }
    ASSERT_NE(second, nullptr) << "no two halves of one page in 64 blocks";
    EXPECT_NE(first, second);

    std::memset(first, 0xAA, kHalfHugePage - 4096);
    std::memset(second, 0x55, kHalfHugePage - 4096);
    const auto* bytes = static_cast<const unsigned char*>(first);
    for (std::size_t i = 0; i < kHalfHugePage - 4096; i += 4093) ASSERT_EQ(bytes[i], 0xAA) << i;

    for (void* p : taken) {
        if (p != first && p != second) memory->deallocate(p, kHalfHugePage - 4096, 64);
    }
    memory->deallocate(first, kHalfHugePage - 4096, 64);
    memory->deallocate(second, kHalfHugePage - 4096, 64);
    void* whole = memory->allocate(kHugePage, kHugePage);
    EXPECT_EQ(address(whole), page_of(first));
    memory->deallocate(whole, kHugePage, kHugePage);
}

// Blocks larger than half a page are whole pages, aligned to a page; a page given back serves
// the next halves.
TEST(HugePageMemory, LargerBlocksAreWholePagesReusedForHalves) {
    std::pmr::memory_resource* memory = huge_page_memory();
    void* big = memory->allocate(3 * kHugePage, 64);
    EXPECT_EQ(address(big) % kHugePage, 0u);
    std::memset(big, 1, 3 * kHugePage);
    memory->deallocate(big, 3 * kHugePage, 64);

    void* page = memory->allocate(kHalfHugePage + 1, 64);
    EXPECT_EQ(address(page) % kHugePage, 0u);
    memory->deallocate(page, kHalfHugePage + 1, 64);
    // Once the halves free before are handed out, the page just given back is the one split.
    std::vector<void*> halves;
    bool reused = false;
    for (int i = 0; i < 64 && !reused; ++i) {
        halves.push_back(memory->allocate(1000, 8));
        reused = page_of(halves.back()) == address(page);
    }
    EXPECT_TRUE(reused);
    for (void* p : halves) memory->deallocate(p, 1000, 8);
}

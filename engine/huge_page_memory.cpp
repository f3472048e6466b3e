#include "huge_page_memory.hpp"

#include <array>
#include <cstdlib>
#include <mutex>
#include <new>

#include <sys/mman.h>

namespace terl::detail {

namespace {

// A few single-page blocks are kept when freed and handed out again: a program that builds
// engine after engine (a fit evaluates a structure, changes a modulus, evaluates again) would
// otherwise have the system map, clear and unmap two huge pages for each.
class HugePageMemory final : public std::pmr::memory_resource {
    static constexpr std::size_t kKept = 8;

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (size == kHugePage && alignment <= kHugePage) {
            std::lock_guard<std::mutex> lock(kept_lock_);
            if (kept_count_ > 0) return kept_[--kept_count_];
        }
        void* p = std::aligned_alloc(alignment > kHugePage ? alignment : kHugePage, size);
        if (p == nullptr) throw std::bad_alloc();
        (void)madvise(p, size, MADV_HUGEPAGE);  // a hint: without it, small pages
        return p;
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        if ((bytes + kHugePage - 1) / kHugePage == 1 && alignment <= kHugePage) {
            std::lock_guard<std::mutex> lock(kept_lock_);
            if (kept_count_ < kKept) {
                kept_[kept_count_++] = p;
                return;
            }
        }
        std::free(p);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::mutex kept_lock_;
    std::array<void*, kKept> kept_{};
    std::size_t kept_count_ = 0;
};

}  // namespace

std::pmr::memory_resource* huge_page_memory() {
    static HugePageMemory memory;
    return &memory;
}

}  // namespace terl::detail

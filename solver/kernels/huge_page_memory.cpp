#include "huge_page_memory.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace terl::detail {

namespace {

// A few single-page blocks are kept when freed and handed out again: a program that builds
// engine after engine (a fit evaluates a structure, changes a modulus, evaluates again) would
// otherwise have the system map, clear and unmap two huge pages for each.
//
// A block of half a page or less is half of a page: the other half waits for the next such
// block. Two arenas that each need less than half (an engine's ladders and one thread's work
// storage, in a short run) then fault in and clear one huge page between them.
class HugePageMemory final : public std::pmr::memory_resource {
    static constexpr std::size_t kKept = 8;

    static bool is_half(std::size_t bytes, std::size_t alignment) {
        return bytes <= kHalfHugePage && alignment <= kHalfHugePage;
    }
    static bool is_one_page(std::size_t bytes, std::size_t alignment) {
        return bytes <= kHugePage && alignment <= kHugePage;
    }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (is_half(bytes, alignment)) {
            std::lock_guard<std::mutex> lock(lock_);
            if (!free_halves_.empty()) {
                void* const p = free_halves_.back();
                free_halves_.pop_back();
                return p;
            }
            char* const page = static_cast<char*>(page_locked());
            free_halves_.push_back(page + kHalfHugePage);
            return page;
        }
        if (is_one_page(bytes, alignment)) {
            std::lock_guard<std::mutex> lock(lock_);
            return page_locked();
        }
        return fresh((bytes + kHugePage - 1) / kHugePage * kHugePage, alignment > kHugePage ? alignment : kHugePage);
    }

    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        if (is_half(bytes, alignment)) {
            std::lock_guard<std::mutex> lock(lock_);
            const auto address = reinterpret_cast<std::uintptr_t>(p);
            void* const sibling = reinterpret_cast<void*>(address ^ kHalfHugePage);
            const auto it = std::find(free_halves_.begin(), free_halves_.end(), sibling);
            if (it == free_halves_.end()) {
                free_halves_.push_back(p);
                return;
            }
            free_halves_.erase(it);
            give_back_locked(reinterpret_cast<void*>(address & ~(kHugePage - 1)));
            return;
        }
        if (is_one_page(bytes, alignment)) {
            std::lock_guard<std::mutex> lock(lock_);
            give_back_locked(p);
            return;
        }
        std::free(p);
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    // One page: a kept one, or a new one.
    void* page_locked() {
        if (kept_count_ > 0) return kept_[--kept_count_];
        return fresh(kHugePage, kHugePage);
    }

    void give_back_locked(void* page) {
        if (kept_count_ < kKept) {
            kept_[kept_count_++] = page;
        } else {
            std::free(page);
        }
    }

    static void* fresh(std::size_t size, std::size_t alignment) {
        void* p = std::aligned_alloc(alignment, size);
        if (p == nullptr) throw std::bad_alloc();
        (void)madvise(p, size, MADV_HUGEPAGE);  // a hint: without it, small pages
        return p;
    }

    std::mutex lock_;
    std::array<void*, kKept> kept_{};
    std::size_t kept_count_ = 0;
    std::vector<void*> free_halves_;  // halves whose other half is in use
};

}  // namespace

std::pmr::memory_resource* huge_page_memory() {
    static HugePageMemory memory;
    return &memory;
}

}  // namespace terl::detail

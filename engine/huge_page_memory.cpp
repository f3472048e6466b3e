#include "huge_page_memory.hpp"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace terl::detail {

namespace {

class HugePageMemory final : public std::pmr::memory_resource {
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = std::aligned_alloc(alignment > kHugePage ? alignment : kHugePage, size);
        if (p == nullptr) throw std::bad_alloc();
        (void)madvise(p, size, MADV_HUGEPAGE);  // a hint: without it, small pages
        return p;
    }
    void do_deallocate(void* p, std::size_t, std::size_t) override { std::free(p); }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

}  // namespace

std::pmr::memory_resource* huge_page_memory() {
    static HugePageMemory memory;
    return &memory;
}

}  // namespace terl::detail

#pragma once
// One dispatch table for every vector kernel. A kernel is a class with
//     template <InstructionSet kSet> static R run(Args...);
// written once against the instruction set (through the width and operations it picks for
// it). Here it is compiled once per instruction set: each entry below carries its target,
// the only place these targets are written for whole kernels, and inlines everything the
// kernel calls (flatten), so the kernel's operations get the entry's instructions. The
// portable entry has no target: it gets whatever the whole build is compiled for.

#include <utility>

#include "instruction_set.hpp"

#if TERL_X86_KERNELS
#define TERL_TARGET_AVX2 "avx2,fma"
#define TERL_TARGET_AVX512 "avx512f,avx512vl,avx512dq,avx2,fma"
#endif

namespace terl::classic {

namespace kernel_dispatch {

// Wide vectors pass between functions here only once they are inlined into an entry, which
// carries their target; what GCC says of passing them without it does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename Kernel, typename... Args>
[[gnu::flatten]] auto with_portable(Args&&... args) {
    return Kernel::template run<InstructionSet::kPortable>(std::forward<Args>(args)...);
}

#if TERL_X86_KERNELS
template <typename Kernel, typename... Args>
[[gnu::flatten]] auto with_sse2(Args&&... args) {
    return Kernel::template run<InstructionSet::kSse2>(std::forward<Args>(args)...);
}

template <typename Kernel, typename... Args>
[[gnu::target(TERL_TARGET_AVX2), gnu::flatten]] auto with_avx2(Args&&... args) {
    return Kernel::template run<InstructionSet::kAvx2>(std::forward<Args>(args)...);
}

template <typename Kernel, typename... Args>
[[gnu::target(TERL_TARGET_AVX512), gnu::flatten]] auto with_avx512(Args&&... args) {
    return Kernel::template run<InstructionSet::kAvx512>(std::forward<Args>(args)...);
}

template <typename Kernel, typename... Args>
[[gnu::target(TERL_TARGET_AVX512), gnu::flatten]] auto with_avx512_wide(Args&&... args) {
    return Kernel::template run<InstructionSet::kAvx512Wide>(std::forward<Args>(args)...);
}
#endif

#pragma GCC diagnostic pop

}  // namespace kernel_dispatch

// Runs the kernel compiled for set, which must be an instruction set this processor has
// (the callers' default, preferred_instruction_set(), is chosen once per process).
template <typename Kernel, typename... Args>
auto run_kernel(InstructionSet set, Args&&... args) {
    using namespace kernel_dispatch;
#if TERL_X86_KERNELS
    using Entry = decltype(&with_portable<Kernel, Args...>);
    static constexpr Entry kTable[kInstructionSets] = {
        &with_sse2<Kernel, Args...>, &with_avx2<Kernel, Args...>, &with_avx512<Kernel, Args...>,
        &with_avx512_wide<Kernel, Args...>, &with_portable<Kernel, Args...>};
    return kTable[static_cast<int>(set)](std::forward<Args>(args)...);
#else
    (void)set;  // no other set exists here
    return with_portable<Kernel, Args...>(std::forward<Args>(args)...);
#endif
}

}  // namespace terl::classic

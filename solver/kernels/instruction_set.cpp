#include "instruction_set.hpp"

namespace terl::classic {

#if TERL_X86_KERNELS

bool has_instruction_set(InstructionSet set) {
    switch (set) {
        case InstructionSet::kAvx512:
        case InstructionSet::kAvx512Wide:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("avx512dq");
        case InstructionSet::kAvx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case InstructionSet::kSse2: return true;  // part of every x86-64 processor
        case InstructionSet::kPortable: return true;
    }
    return false;
}

InstructionSet preferred_instruction_set() {
    // Eight rows at a time halves the instructions per column, which pays on AMD processors
    // with AVX-512 and not on Intel ones (see BM_LayerSystemSolve).
    static const InstructionSet preferred =
        has_instruction_set(InstructionSet::kAvx512)
            ? (__builtin_cpu_is("amd") ? InstructionSet::kAvx512Wide : InstructionSet::kAvx512)
        : has_instruction_set(InstructionSet::kAvx2) ? InstructionSet::kAvx2
                                                     : InstructionSet::kSse2;
    return preferred;
}

#else

bool has_instruction_set(InstructionSet set) { return set == InstructionSet::kPortable; }

InstructionSet preferred_instruction_set() { return InstructionSet::kPortable; }

#endif

}  // namespace terl::classic

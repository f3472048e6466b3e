#pragma once
// The instruction sets the vector kernels are compiled for, and the one this process runs
// them with.

namespace terl::classic {

// The x86-64 kernels: intrinsics and per-function targets exist only there. Elsewhere the
// portable kernels alone are compiled.
#if defined(__x86_64__)
#define TERL_X86_KERNELS 1
#else
#define TERL_X86_KERNELS 0
#endif

// SSE2 (every x86-64 processor), AVX2 with FMA, AVX-512 (F, VL and DQ) on four rows of a
// column at a time, and AVX-512 on eight rows at a time; and the portable kernels, plain C++
// with GCC vector types, which every processor has (the only ones off x86-64, selectable on
// x86-64 so that they are tested there too).
enum class InstructionSet { kSse2, kAvx2, kAvx512, kAvx512Wide, kPortable };

inline constexpr int kInstructionSets = 5;

// Whether this processor has the instruction set.
bool has_instruction_set(InstructionSet set);

// The instruction set the kernels run fastest with on this processor, chosen once per
// process: the widest it has, and AVX-512 on eight rows only where 512-bit operations pay;
// the portable kernels off x86-64.
InstructionSet preferred_instruction_set();

}  // namespace terl::classic

#pragma once
// The x86-64 instruction sets the vector kernels are compiled for, and the one this process
// runs them with.

// SSE2 (every x86-64 processor), AVX2 with FMA, AVX-512 (F, VL and DQ) on four rows of a
// column at a time, and AVX-512 on eight rows at a time.
enum class InstructionSet { kSse2, kAvx2, kAvx512, kAvx512Wide };

inline constexpr int kInstructionSets = 4;

// Whether this processor has the instruction set.
bool has_instruction_set(InstructionSet set);

// The instruction set the kernels run fastest with on this processor, chosen once per
// process: the widest it has, and AVX-512 on eight rows only where 512-bit operations pay.
InstructionSet preferred_instruction_set();

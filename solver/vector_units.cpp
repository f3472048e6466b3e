#include "solve_layer_system.hpp"

bool has_vector_units(VectorUnits units) {
    switch (units) {
        case VectorUnits::kAvx512:
        case VectorUnits::kAvx512Wide:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("avx512dq");
        case VectorUnits::kAvx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case VectorUnits::kSse2: return true;  // part of every x86-64 processor
    }
    return false;
}

VectorUnits preferred_vector_units() {
    // Eight rows at a time halves the instructions per column: measured about 6 % faster
    // on an AMD processor with AVX-512, slower on an Intel one.
    static const VectorUnits preferred =
        has_vector_units(VectorUnits::kAvx512)
            ? (__builtin_cpu_is("amd") ? VectorUnits::kAvx512Wide : VectorUnits::kAvx512)
        : has_vector_units(VectorUnits::kAvx2) ? VectorUnits::kAvx2
                                               : VectorUnits::kSse2;
    return preferred;
}

#include "solve_layer_system.hpp"

bool has_vector_units(VectorUnits units) {
    switch (units) {
        case VectorUnits::kAvx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("avx512dq");
        case VectorUnits::kAvx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case VectorUnits::kSse2: return true;  // part of every x86-64 processor
    }
    return false;
}

VectorUnits widest_vector_units() {
    static const VectorUnits widest = has_vector_units(VectorUnits::kAvx512) ? VectorUnits::kAvx512
                                      : has_vector_units(VectorUnits::kAvx2) ? VectorUnits::kAvx2
                                                                             : VectorUnits::kSse2;
    return widest;
}

// Run-time choice of the vector instruction set.
#include "render/simd_level.h"

namespace kelvaron {

// Reports the widest usable vector level; the static runs the processor checks once, and AVX2
// counts only together with FMA and BMI2. Other architectures get SSE2.
SimdLevel bestSimdLevel() {
#if defined(__x86_64__)
    static const SimdLevel level =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2")
            ? SimdLevel::avx2
            : SimdLevel::sse2;
    return level;
#else
    return SimdLevel::sse2;
#endif
}

const char* simdLevelName(SimdLevel level) {
    return level == SimdLevel::avx2 ? "AVX2" : "SSE2";
}

} // namespace kelvaron

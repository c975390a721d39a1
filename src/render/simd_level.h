// The vector instruction sets the pixel loops are built for, and the widest this processor runs,
// found once at run time.
#pragma once

namespace kelvaron {

enum class SimdLevel { sse2, avx2 };

// AVX2 (with FMA and BMI2, which every AVX2 processor has) where available, otherwise SSE2, which
// every x86-64 processor has.
SimdLevel bestSimdLevel();
const char* simdLevelName(SimdLevel level);

// The level a loop runs at when asked for `wanted`: never above what the processor has.
inline SimdLevel usableSimdLevel(SimdLevel wanted) {
    return wanted == SimdLevel::avx2 ? bestSimdLevel() : SimdLevel::sse2;
}

} // namespace kelvaron

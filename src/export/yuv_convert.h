// BGRA → planar YUV in one pass: BT.709 coefficients in limited range for the three pixel formats
// the encoders take (4:2:0 8-bit, 4:2:2 10-bit, 4:4:4 10-bit with or without alpha), with AVX2 or
// SSE2 code chosen at run time.
#pragma once

#include "render/simd_level.h"

#include <cstdint>

namespace kelvaron {

enum class YuvLayout {
    yuv420p,    // 8-bit, chroma halved both ways (H.264, HEVC)
    yuv422p10,  // 10-bit little-endian, chroma halved horizontally (ProRes 422)
    yuv444p10,  // 10-bit, full chroma (ProRes 4444 without alpha)
    yuva444p10, // 10-bit, full chroma and alpha (ProRes 4444 with alpha)
};

// Destination planes: Y, Cb, Cr and (yuva444p10 only) alpha, with their byte strides.
struct YuvPlanes {
    std::uint8_t* data[4] = {};
    int linesize[4] = {};
};

// Converts `height` rows of `width` BGRA pixels (8 bits, full range; alpha is copied, never applied)
// into `out`. The result is that of libswscale for the same conversion within one code value:
// halved chroma averages each pair of pixels; 4:2:0 filters the rows of chroma with libswscale's
// bicubic kernel, the frame's edge rows repeated; alpha widens to 10 bits in full range.
void convertBgraToYuv(YuvLayout layout, const std::uint8_t* bgra, int stride, int width, int height,
                      const YuvPlanes& out, SimdLevel level = bestSimdLevel());

} // namespace kelvaron

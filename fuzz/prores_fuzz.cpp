// Fuzz target of the ProRes frame checker, rewrite and alpha reader: any bytes are read without a
// fault, and a frame the rewrite accepts comes out conforming, and unchanged when rewritten a
// second time.
#include "export/prores_bitstream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace kelvaron;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> frame(data, size);
    const ProResBitstream::FrameReport before = ProResBitstream::check(frame);
    try {
        const std::vector<std::uint8_t> rewritten = ProResBitstream::conform(frame);
        // Only a readable frame with consistent sizes may be rewritten.
        if (!before.error.empty() || !before.sizesConsistent) std::abort();
        const ProResBitstream::FrameReport after = ProResBitstream::check(rewritten);
        if (!after.conforms()) std::abort();
        if (after.slices != before.slices || after.alphaBits != before.alphaBits) std::abort();
        // Only widened alpha is coded anew; otherwise the frame grows by the bytes it lacked.
        if (!before.alphaUnscaled && rewritten.size() != size + std::size_t(before.slicesWithoutPadding))
            std::abort();
        if (ProResBitstream::conform(rewritten) != rewritten) std::abort();
        const std::vector<std::uint16_t> alpha = ProResBitstream::alphaPlane(rewritten);
        if (alpha.size() != (after.alphaBits ? std::size_t(after.width) * std::size_t(after.height) : 0))
            std::abort();
    } catch (const ProResBitstream::FrameError&) {
        // Refused: the checker must have seen why, or a slice could not grow.
        if (before.error.empty() && before.sizesConsistent && before.slicesWithoutPadding == 0 &&
            !before.alphaUnscaled)
            std::abort();
    }
    return 0;
}

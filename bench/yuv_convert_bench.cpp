// Cost of converting one drawn frame from BGRA into each encoder pixel format, one thread: our
// one-pass conversion (SSE2 and, where the processor has it, AVX2) against libswscale converting the
// same frame in the same iteration. Counters: each side's median milliseconds and the median of the
// per-iteration ratios ours ÷ libswscale.
#include "export/yuv_convert.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

using namespace kelvaron;

namespace {

// Takes its samples by value because nth_element reorders them. An even count gives the upper of
// the two middle values, not their mean: {4, 1, 3, 2} gives 3. No samples give 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void convert(benchmark::State& state, YuvLayout layout, AVPixelFormat pixfmt, int width, int height,
             SimdLevel level) {
    // Rows are packed at four bytes a pixel without padding, so 1920 pixels make 7680 bytes.
    const int stride = width * 4;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(stride) * height);
    // A repeatable ramp instead of one flat colour: byte 4096 is 37 + 0 = 37 and byte 4099 is 37 +
    // 3 = 40. The cast lets larger sums wrap at 256.
    for (std::size_t i = 0; i < bgra.size(); ++i) bgra[i] = static_cast<std::uint8_t>(i * 37 / 4096 + i % 4);
    std::uint8_t* planes[4];
    int linesize[4];
    av_image_alloc(planes, linesize, width, height, pixfmt, 64);
    // Source and target have the same size, so only the pixel format and the chroma resolution
    // change.
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, pixfmt, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Full-range input (1) becomes limited-range output (0), with BT.709 coefficients on both
    // sides. 1 << 16 is 1.0 in 16.16 fixed point and leaves contrast and saturation unchanged.
    sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    YuvPlanes out;
    // Both converters write into the same planes, so libswscale overwrites our result in each
    // iteration.
    for (int i = 0; i < 4; ++i) out.data[i] = planes[i], out.linesize[i] = linesize[i];
    const std::uint8_t* src[4] = {bgra.data()};
    const int srcStride[4] = {stride};

    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, theirs, ratios;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        convertBgraToYuv(layout, bgra.data(), stride, width, height, out, level);
        // One clock reading ends our time and starts libswscale's, so nothing runs unmeasured
        // between the two.
        const auto t1 = Clock::now();
        sws_scale(sws, src, srcStride, 0, height, planes, linesize);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(planes[0][0]);
        const double a = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double b = std::chrono::duration<double, std::milli>(t2 - t1).count();
        // A ratio below 1 means ours was faster: 2 ms against 8 ms gives 0.25.
        ours.push_back(a), theirs.push_back(b), ratios.push_back(a / b);
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["swscale_ms"] = median(theirs);
    state.counters["ratio"] = median(ratios);
    // The avx2 runs are registered as "best", so their label names the level that bestSimdLevel()
    // reports.
    state.SetLabel(simdLevelName(level == SimdLevel::avx2 ? bestSimdLevel() : level));
    sws_freeContext(sws);
    // The planes lie in one allocation that starts at planes[0], so this frees them all.
    av_freep(&planes[0]);
}

void registerAll() {
    struct Format {
        const char* name;
        YuvLayout layout;
        AVPixelFormat pixfmt;
    };
    const Format formats[] = {{"yuv422p10", YuvLayout::yuv422p10, AV_PIX_FMT_YUV422P10LE},
                              {"yuva444p10", YuvLayout::yuva444p10, AV_PIX_FMT_YUVA444P10LE},
                              {"yuv420p", YuvLayout::yuv420p, AV_PIX_FMT_YUV420P}};
    const int sizes[][2] = {{1920, 1080}, {3840, 2160}};
    for (const Format& f : formats)
        for (const auto& s : sizes)
            for (SimdLevel level : {SimdLevel::sse2, SimdLevel::avx2}) {
                const std::string name = std::string("Convert/") + f.name + "/" + std::to_string(s[1]) +
                                         "p/" + (level == SimdLevel::avx2 ? "best" : "sse2");
                // The benchmarks run after registerAll() has returned, so the lambda must copy the
                // format and the size; references to the local arrays would dangle.
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [=](benchmark::State& st) { convert(st, f.layout, f.pixfmt, s[0], s[1], level); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.5);
            }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

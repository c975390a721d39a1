// Speed of the font service and text shaping: a 25-character label at size 40 in Source Sans Pro
// (outlines with a cold font, a cached font, and labels met for the first time), a 7-character
// number in the numbers font, and building the catalogue. Plain HarfBuzz shaping of the label, with
// no outlines, is the reference measured in the same run.
#include "render/fonts.h"
#include "render/text_shaper.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <hb.h>
#include <string>
#include <vector>

namespace kelvaron {
namespace {

constexpr const char* kLabel = "Umsatz Nordamerika Q3 (\u20AC)"; // 25 characters
constexpr const char* kNumber = "1234,56";                       // 7 characters

Font labelFont() {
    static const bool registered = (Fonts::registerBundled(), true);
    (void)registered;
    return Fonts::defaultFont(FontWeight::regular, 40);
}

// Reference: HarfBuzz alone shaping the label into glyphs and advances, nothing of ours around it.
void BM_Reference_HarfBuzzShape(benchmark::State& state) {
    Font font = labelFont();
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, kLabel, -1, 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font.typeface()->hbFont(), buffer, nullptr, 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
    hb_buffer_destroy(buffer);
}
BENCHMARK(BM_Reference_HarfBuzzShape);

void BM_LabelWidth(benchmark::State& state) {
    Font font = labelFont();
    for (auto _ : state) benchmark::DoNotOptimize(TextShaper::width(kLabel, font));
}
BENCHMARK(BM_LabelWidth);

void BM_LabelShapeCachedFont(benchmark::State& state) {
    Font font = labelFont();
    TextShaper::shape(kLabel, font);
    for (auto _ : state) benchmark::DoNotOptimize(TextShaper::shape(kLabel, font));
}
BENCHMARK(BM_LabelShapeCachedFont);

// Labels met for the first time: 10 000 different ones in turn, more than the shaping cache of the
// typeface holds, so every call shapes with HarfBuzz and draws from the glyph outline cache.
void BM_LabelShapeFirstTime(benchmark::State& state) {
    Font font = labelFont();
    std::vector<std::string> labels;
    for (int i = 0; i < 10000; ++i) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", i);
        labels.push_back("Umsatz Region " + std::string(digits) + " Q3 (\u20AC)"); // 25 characters
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextShaper::shape(labels[next], font));
        next = (next + 1) % labels.size();
    }
}
BENCHMARK(BM_LabelShapeFirstTime);

// The font resolved through the document path (cached resolution under the lock) on every call.
void BM_LabelShapeResolvedFont(benchmark::State& state) {
    labelFont();
    for (auto _ : state) {
        auto font = Fonts::resolvedFont(FontWeight::regular, 40, "Source Sans Pro");
        benchmark::DoNotOptimize(TextShaper::shape(kLabel, *font));
    }
}
BENCHMARK(BM_LabelShapeResolvedFont);

// A typeface loaded anew each time: the file read, HarfBuzz's tables and every glyph outline cold.
void BM_LabelShapeColdFont(benchmark::State& state) {
    Font font = labelFont();
    const auto file = font.typeface()->file();
    for (auto _ : state) {
        Font cold(Typeface::load(file, 0, "SourceSansPro-Regular"), 40);
        benchmark::DoNotOptimize(TextShaper::shape(kLabel, cold));
    }
}
BENCHMARK(BM_LabelShapeColdFont);

void BM_NumberShape(benchmark::State& state) {
    labelFont();
    Font numbers = Fonts::defaultFont(FontWeight::bold, 40).withTabularDigits();
    for (auto _ : state) benchmark::DoNotOptimize(TextShaper::shape(kNumber, numbers));
}
BENCHMARK(BM_NumberShape);

void BM_BuildCatalog(benchmark::State& state) {
    labelFont();
    for (auto _ : state) {
        Fonts::invalidateCatalog();
        std::lock_guard guard(Fonts::lock());
        benchmark::DoNotOptimize(Fonts::loadCatalog().size());
    }
}
BENCHMARK(BM_BuildCatalog)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvaron

BENCHMARK_MAIN();

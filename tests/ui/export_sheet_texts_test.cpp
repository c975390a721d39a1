// The export sheet's number texts and the extension rule of the chosen destination.
#include "ui/export_sheet_texts.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

TEST(ExportSheetTexts, ProgressIsCutTowardsZeroAndNeverLagsAWholePercent) {
    struct Case {
        double progress;
        const char* text;
    };
    // Values outside 0 to 1 are held at 0 % and 100 %. Cutting alone would show 28 % for 29/100,
    // so the conversion needs a small tolerance, yet 0.999 and 119/120 must stay at 99 %.
    const Case cases[] = {
        {0.0, "Rendere … 0 %"},
        {0.999, "Rendere … 99 %"},
        {1.0, "Rendere … 100 %"},
        {29.0 / 100.0, "Rendere … 29 %"},  // 28.999… in binary
        {57.0 / 100.0, "Rendere … 57 %"},  // 56.999… in binary
        {119.0 / 120.0, "Rendere … 99 %"}, // 99.17
        {1.5, "Rendere … 100 %"},
        {-0.1, "Rendere … 0 %"},
    };
    for (const Case& c : cases) EXPECT_EQ(progressText(c.progress), c.text) << c.progress;
}

TEST(ExportSheetTexts, LengthHasTwoDecimalsAndPlainFrameCount) {
    EXPECT_EQ(lengthText(5.0, 125), "5,00 s · 125 Bilder");
    // The seconds are rounded, 12.345 to 12,35, while the frame count is printed as passed in,
    // without a thousands separator.
    EXPECT_EQ(lengthText(12.345, 12345), "12,35 s · 12345 Bilder");
}

TEST(ExportSheetTexts, DestinationGetsTheCodecsExtension) {
    struct Case {
        const char* typed;
        ExportCodec codec;
        const char* written;
    };
    // An extension that already fits is kept whatever its case. Any other one counts as part of
    // the name and the right one is added after it; a trailing dot is not doubled, and a dot in a
    // folder name does not count.
    const Case cases[] = {
        {"/tmp/clip", ExportCodec::prores422HQ, "/tmp/clip.mov"},
        {"/tmp/clip.mov", ExportCodec::prores4444, "/tmp/clip.mov"},
        {"/tmp/clip.MOV", ExportCodec::prores4444, "/tmp/clip.MOV"},
        {"/tmp/clip.mp4", ExportCodec::prores422HQ, "/tmp/clip.mp4.mov"},
        {"/tmp/clip.mov", ExportCodec::h264, "/tmp/clip.mov.mp4"},
        {"/tmp/clip.v2", ExportCodec::hevc, "/tmp/clip.v2.mp4"},
        {"/tmp/clip.", ExportCodec::hevc, "/tmp/clip.mp4"},
        {"/tmp/ordner.mov/clip", ExportCodec::prores422HQ, "/tmp/ordner.mov/clip.mov"},
    };
    for (const Case& c : cases) EXPECT_EQ(withFileExtension(c.typed, c.codec), c.written) << c.typed;
}

} // namespace
} // namespace kelvaron

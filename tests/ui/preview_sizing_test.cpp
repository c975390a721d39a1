// How large the preview shows the chart and at how many pixels it is drawn.
#include "ui/preview_view.h"

#include <gtest/gtest.h>

namespace kelvaron {
namespace {

TEST(PreviewSizing, FitsTheCanvasWithAMarginAndCapsTheLongestSide) {
    struct Case {
        double width, height, aspect, scale;
        double displayWidth, displayHeight;
        int pixelWidth, pixelHeight;
    };
    const double landscape = 1600.0 / 900.0;
    const double portrait = 900.0 / 1600.0;
    const Case cases[] = {
        {1048, 588, landscape, 2, 960, 540, 1920, 1080},               // exactly the cap, image scale 2
        {1400, 900, landscape, 2, 1352, 1352 / landscape, 1920, 1080}, // capped at 1920
        {700, 700, portrait, 1, 366.75, 652, 367, 652},                // width decides, rounds up
        {1000, 600, landscape, 1, 952, 535.5, 952, 536},               // 535.5 rounds up
        {20, 30, landscape, 1, 1, 0.5625, 1, 1},                       // tiny area: at least 1 × 1
        {30, 20, portrait, 2, 1, 1 / portrait, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " × " << c.height << " σ " << c.scale);
        const PreviewSizing s = PreviewSizing::make(c.width, c.height, c.aspect, c.scale);
        EXPECT_NEAR(s.displayWidth, c.displayWidth, 1e-4);
        EXPECT_NEAR(s.displayHeight, c.displayHeight, 1e-4);
        EXPECT_EQ(s.pixelWidth, c.pixelWidth);
        EXPECT_EQ(s.pixelHeight, c.pixelHeight);
        EXPECT_GE(s.pixelWidth, 1);
        EXPECT_GE(s.pixelHeight, 1);
    }
    EXPECT_DOUBLE_EQ(PreviewSizing::make(1048, 588, landscape, 2).imageScale(), 2);
    EXPECT_DOUBLE_EQ(PreviewSizing::make(1400, 900, landscape, 2).imageScale(), 1920 / 1352.0);
}

} // namespace
} // namespace kelvaron

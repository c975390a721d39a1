// The application model's state: first start, start options, the change handlers, the rebuild and
// the preview ring, on real settings files in the test's temporary configuration folder.
#include "app/app_model.h"
#include "app_test_support.h"

#include <gtest/gtest.h>

using namespace kelvaron;
using namespace kelvaron::testing;

TEST(AppModel, FirstStartGivesDefaultsAndShowsTheStartPage) {
    FreshStores stores;
    AppModel model({"kelvaron"});
    EXPECT_EQ(model.screen(), std::nullopt);
    EXPECT_EQ(model.config().kind, ChartKind::pie);
    EXPECT_EQ(model.format(), CanvasFormat::landscape);
    EXPECT_EQ(model.exportSettings(), ExportSettings{});
    EXPECT_TRUE(model.validation().parsed.has_value());
    EXPECT_NE(model.renderer(), nullptr);
    EXPECT_TRUE(model.playback().isPlaying());
    EXPECT_DOUBLE_EQ(model.playback().total(), model.config().buildDuration + model.config().holdDuration);
    for (ChartKind kind : allChartKinds) {
        const auto& doc = model.stored().at(kind);
        EXPECT_EQ(doc.kind, kind);
        EXPECT_EQ(doc.segments.size(), isCircular(kind) ? 3u : 4u) << rawValue(kind);
    }
}

TEST(AppModel, PreviewImageDrawsIntoARingOfThree) {
    FreshStores stores;
    AppModel model({"kelvaron"});
    EXPECT_EQ(model.previewImage(0, 100, 1.0), std::nullopt);
    std::vector<const std::uint8_t*> seen;
    for (int i = 0; i < 4; ++i) {
        auto frame = model.previewImage(160, 90, 2.0);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 160);
        EXPECT_EQ(frame->height, 90);
        EXPECT_GE(frame->stride, 160 * 4);
        seen.push_back(frame->pixels);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_NE(seen[0], seen[2]);
    EXPECT_EQ(seen[3], seen[0]);
}

// The preview's helper thread: it must hand out exactly the frame the model draws for the same
// document, size and time, and never a frame of an older document or another size.
#include "app/app_model.h"
#include "render/chart_factory.h"
#include "app/preview_pipeline.h"
#include "app_test_support.h"

#include <QSignalSpy>
#include <cstring>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

std::unique_ptr<FrameRenderer> rendererOf(const AppModel& model) {
    return ChartFactory::renderer(model.config(), *model.validation().parsed, model.format());
}

// Waits (up to 10 s, never reached when the helper works) for the requested frame.
std::optional<PreviewPipeline::Frame> frameOf(PreviewPipeline& pipeline, int width, int height, double time) {
    QSignalSpy ready(&pipeline, &PreviewPipeline::frameReady);
    pipeline.request(width, height, time, QSize(width, height));
    if (!ready.wait(10000)) return std::nullopt;
    return pipeline.present(width, height, QSize(width, height));
}

bool samePixels(const QImage& a, const PreviewFrame& b) {
    if (a.width() != b.width || a.height() != b.height) return false;
    for (int y = 0; y < b.height; ++y)
        if (std::memcmp(a.constScanLine(y), b.pixels + size_t(y) * b.stride, size_t(b.width) * 4))
            return false;
    return true;
}

TEST(PreviewPipeline, DrawsTheModelsFrameOnItsThread) {
    testing::FreshStores stores;
    AppModel model({QStringLiteral("kelvaron")});
    model.open(ChartKind::donut);
    PreviewPipeline pipeline;
    pipeline.setSource(rendererOf(model));
    for (double time : {0.4, 1.7, 5.0}) {
        SCOPED_TRACE(time);
        const auto frame = frameOf(pipeline, 320, 180, time);
        ASSERT_TRUE(frame);
        EXPECT_DOUBLE_EQ(frame->time, time);
        const auto expected = model.previewImage(320, 180, time);
        ASSERT_TRUE(expected);
        EXPECT_TRUE(samePixels(frame->bitmap, *expected));
        EXPECT_EQ(frame->shown.constBits(), frame->bitmap.constBits()); // shown as drawn, no copy
    }
}

TEST(PreviewPipeline, HandsOutNoFrameOfAnOlderDocumentOrAnotherSize) {
    testing::FreshStores stores;
    AppModel model({QStringLiteral("kelvaron")});
    model.open(ChartKind::column);
    PreviewPipeline pipeline;
    pipeline.setSource(rendererOf(model));
    const QSize size(200, 112);
    ASSERT_TRUE(frameOf(pipeline, 200, 112, 1.0));
    EXPECT_TRUE(pipeline.present(200, 112, size)); // the frame on screen stays available
    EXPECT_FALSE(pipeline.present(201, 112, size));
    EXPECT_FALSE(pipeline.present(200, 112, QSize(400, 224)));

    pipeline.setSource(rendererOf(model));
    EXPECT_FALSE(pipeline.present(200, 112, size));
    pipeline.setSource(nullptr);
    pipeline.request(200, 112, 1.0, size); // nothing to draw with: no frame, no crash
    EXPECT_FALSE(pipeline.present(200, 112, size));
}

TEST(PreviewPipeline, ScalesAFrameShownLargerThanItsBitmap) {
    testing::FreshStores stores;
    AppModel model({QStringLiteral("kelvaron")});
    model.open(ChartKind::pie);
    PreviewPipeline pipeline;
    pipeline.setSource(rendererOf(model));
    QSignalSpy ready(&pipeline, &PreviewPipeline::frameReady);
    pipeline.request(192, 108, 5.0, QSize(288, 162));
    ASSERT_TRUE(ready.wait(10000));
    const auto frame = pipeline.present(192, 108, QSize(288, 162));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->bitmap.size(), QSize(192, 108));
    EXPECT_EQ(frame->shown.size(), QSize(288, 162));
    // The same picture, larger: the pie's centre keeps its colour, the corners theirs.
    EXPECT_EQ(frame->shown.pixelColor(144, 81), frame->bitmap.pixelColor(96, 54));
    EXPECT_EQ(frame->shown.pixelColor(2, 2), frame->bitmap.pixelColor(1, 1));
}

} // namespace
} // namespace kelvaron

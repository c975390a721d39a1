// The preview's helper thread: it must hand out exactly the frame the model draws for the same
// document, size and time, and never a frame of an older document or another size.
#include "app/app_model.h"
#include "render/chart_factory.h"
#include "ui/preview_pipeline.h"
#include "ui_fixture.h"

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
    pipeline.request(width, height, time);
    if (!ready.wait(10000)) return std::nullopt;
    return pipeline.present(width, height);
}

bool samePixels(const PreviewPipeline::Frame& a, const PreviewFrame& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.pixels + size_t(y) * a.stride, b.pixels + size_t(y) * b.stride,
                        size_t(a.width) * 4))
            return false;
    return true;
}

TEST(PreviewPipeline, DrawsTheModelsFrameOnItsThread) {
    testing::clearSettings();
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
        EXPECT_TRUE(samePixels(*frame, *expected));
    }
}

TEST(PreviewPipeline, HandsOutNoFrameOfAnOlderDocumentOrAnotherSize) {
    testing::clearSettings();
    AppModel model({QStringLiteral("kelvaron")});
    model.open(ChartKind::column);
    PreviewPipeline pipeline;
    pipeline.setSource(rendererOf(model));
    ASSERT_TRUE(frameOf(pipeline, 200, 112, 1.0));
    EXPECT_TRUE(pipeline.present(200, 112)); // the frame on screen stays available
    EXPECT_FALSE(pipeline.present(201, 112));

    pipeline.setSource(rendererOf(model));
    EXPECT_FALSE(pipeline.present(200, 112));
    pipeline.setSource(nullptr);
    pipeline.request(200, 112, 1.0); // nothing to draw with: no frame, no crash
    EXPECT_FALSE(pipeline.present(200, 112));
}

} // namespace
} // namespace kelvaron

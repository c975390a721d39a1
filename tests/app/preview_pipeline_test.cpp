// The preview's helper thread: it must hand out exactly the frame the model draws for the same
// document, size and time, never a frame of an older document or another size, and share the
// model's one renderer and ring of three bitmaps with the frames the model draws at once.
#include "app/app_model.h"
#include "app/preview_pipeline.h"
#include "app_test_support.h"
#include "render/chart_factory.h"

#include <QSignalSpy>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace kelvaron {
namespace {

using testing::FreshStores;
using Size = PreviewPipeline::Size;

std::unique_ptr<FrameRenderer> rendererOf(const AppModel& model) {
    return ChartFactory::renderer(model.config(), *model.validation().parsed, model.format());
}

// Waits (up to 10 s, never reached when the helper works) for the requested frame.
std::optional<PreviewPipeline::Frame> frameOf(PreviewPipeline& pipeline, int width, int height, double time) {
    QSignalSpy ready(&pipeline, &PreviewPipeline::frameReady);
    pipeline.request(width, height, time, Size{width, height});
    if (!ready.wait(10000)) return std::nullopt;
    return pipeline.present(width, height, Size{width, height});
}

std::vector<std::uint8_t> pixelsOf(const Bitmap& b) {
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < b.height(); ++y)
        rows.insert(rows.end(), b.data() + size_t(y) * b.stride(),
                    b.data() + size_t(y) * b.stride() + b.width() * 4);
    return rows;
}

// The frame of `time` drawn by a renderer of its own.
std::vector<std::uint8_t> expectedFrame(const AppModel& model, int width, int height, double time) {
    Bitmap bitmap(width, height);
    rendererOf(model)->render(bitmap, width, height, time, true);
    return pixelsOf(bitmap);
}

// A model in empty stores with `kind` open, and a pipeline of its own that draws the same document.
struct OwnPipeline {
    explicit OwnPipeline(ChartKind kind) {
        model.open(kind);
        pipeline.setRenderer([this] { return rendererOf(model); });
    }
    FreshStores stores;
    AppModel model{QStringList{QStringLiteral("kelvaron")}};
    PreviewPipeline pipeline;
};

TEST(PreviewPipeline, DrawsTheModelsFrameOnItsThread) {
    OwnPipeline f(ChartKind::donut);
    AppModel& model = f.model;
    PreviewPipeline& pipeline = f.pipeline;
    for (double time : {0.4, 1.7, 5.0}) {
        SCOPED_TRACE(time);
        const auto frame = frameOf(pipeline, 320, 180, time);
        ASSERT_TRUE(frame);
        EXPECT_DOUBLE_EQ(frame->time, time);
        const Bitmap* expected = model.previewImage(320, 180, time);
        ASSERT_TRUE(expected);
        EXPECT_EQ(pixelsOf(*frame->bitmap), pixelsOf(*expected));
        EXPECT_EQ(frame->extra, nullptr); // shown as drawn: nothing made of it without a finishing step
    }
}

TEST(PreviewPipeline, HandsOutNoFrameOfAnOlderDocumentOrAnotherSize) {
    OwnPipeline f(ChartKind::column);
    AppModel& model = f.model;
    PreviewPipeline& pipeline = f.pipeline;
    const Size size{200, 112};
    ASSERT_TRUE(frameOf(pipeline, 200, 112, 1.0));
    EXPECT_TRUE(pipeline.present(200, 112, size)); // the frame on screen stays available
    EXPECT_FALSE(pipeline.present(201, 112, size));
    EXPECT_FALSE(pipeline.present(200, 112, Size{400, 224}));

    pipeline.setRenderer([&] { return rendererOf(model); });
    EXPECT_FALSE(pipeline.present(200, 112, size));
    pipeline.setRenderer(nullptr);
    pipeline.request(200, 112, 1.0, size); // nothing to draw with: no frame, no crash
    EXPECT_FALSE(pipeline.present(200, 112, size));
    EXPECT_EQ(pipeline.draw(200, 112, 1.0), nullptr);
}

// The model's own pipeline: the helper's frames and the frames drawn at once come from one renderer
// and one ring of three bitmaps, and a frame on screen is never drawn over by the helper.
TEST(PreviewPipeline, TheModelsFramesShareOneRendererAndOneRingOfThree) {
    FreshStores stores;
    AppModel model({QStringLiteral("kelvaron")});
    model.open(ChartKind::bar);
    PreviewPipeline& pipeline = model.preview();
    EXPECT_EQ(pipeline.renderer(), model.renderer());
    std::set<const std::uint8_t*> bitmaps;

    const auto onScreen = frameOf(pipeline, 240, 135, 1.0);
    ASSERT_TRUE(onScreen);
    bitmaps.insert(onScreen->bitmap->data());
    const std::vector<std::uint8_t> shown = pixelsOf(*onScreen->bitmap);
    // Four more frames of the helper, none presented: the one on screen stays as it is.
    for (double time : {2.0, 3.0, 4.0, 5.0}) {
        QSignalSpy ready(&pipeline, &PreviewPipeline::frameReady);
        pipeline.request(240, 135, time, Size{240, 135});
        ASSERT_TRUE(ready.wait(10000));
    }
    EXPECT_EQ(pixelsOf(*onScreen->bitmap), shown);

    for (double time : {0.5, 1.5, 2.5, 3.5}) {
        const Bitmap* now = model.previewImage(240, 135, time);
        ASSERT_TRUE(now);
        bitmaps.insert(now->data());
        EXPECT_EQ(pixelsOf(*now), expectedFrame(model, 240, 135, time)) << time;
        const auto next = frameOf(pipeline, 240, 135, time + 0.25);
        ASSERT_TRUE(next);
        bitmaps.insert(next->bitmap->data());
    }
    EXPECT_EQ(bitmaps.size(), 3u);

    // An edit gives the pipeline the new renderer; the model keeps none of its own.
    ChartConfig c = model.config();
    c.headline = "Neu";
    model.setConfig(c);
    EXPECT_EQ(pipeline.renderer(), model.renderer());
    EXPECT_FALSE(pipeline.present(240, 135, Size{240, 135}));
}

// Frames drawn at once while the helper draws with the same renderer: each waits for the other, so
// every frame is the one a renderer of its own draws (and the thread checker sees no race).
TEST(PreviewPipeline, FramesDrawnAtOnceAndOnTheHelperTakeTheRendererInTurn) {
    FreshStores stores;
    AppModel model({QStringLiteral("kelvaron")});
    model.open(ChartKind::pie);
    PreviewPipeline& pipeline = model.preview();
    const std::vector<std::uint8_t> expected = expectedFrame(model, 160, 90, 0.8);
    QSignalSpy ready(&pipeline, &PreviewPipeline::frameReady);
    for (int i = 0; i < 20; ++i) {
        pipeline.request(160, 90, 0.8, Size{160, 90});
        const Bitmap* now = model.previewImage(160, 90, 0.8);
        ASSERT_TRUE(now);
        EXPECT_EQ(pixelsOf(*now), expected) << i;
    }
    ASSERT_TRUE(ready.count() > 0 || ready.wait(10000));
    const auto frame = pipeline.present(160, 90, Size{160, 90});
    ASSERT_TRUE(frame);
    EXPECT_EQ(pixelsOf(*frame->bitmap), expected);
}

} // namespace
} // namespace kelvaron

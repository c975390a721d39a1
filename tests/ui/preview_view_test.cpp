// The live preview in the editor: the model's frame where the sizing puts it, the message without
// valid rows, the frame scaled on the helper thread to the size it is shown at, and the click that
// restarts the animation.
#include "app/app_model.h"
#include "render/chart_factory.h"
#include "ui/content_view.h"
#include "ui/editor_view.h"
#include "ui/preview_view.h"
#include "ui_fixture.h"

#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using testing::WindowFixture;

TEST(PreviewView, ShowsTheFrameCentredOrSaysThatNothingIsValid) {
    WindowFixture f;
    f.model->open(ChartKind::pie);
    WindowFixture::settle();
    PreviewView* preview = f.window->content()->editor()->previewView();
    const PreviewSizing s = preview->sizing();
    EXPECT_EQ(s, PreviewSizing::make(preview->width(), preview->height(), aspect(f.model->format()),
                                     preview->devicePixelRatioF()));

    f.model->playback().seek(f.model->playback().total()); // the finished chart
    const QImage shown = preview->grab().toImage();
    EXPECT_GT(preview->framesPainted(), 0);
    const QColor window = preview->palette().color(QPalette::Window);
    const QPoint centre(preview->width() / 2, preview->height() / 2);
    EXPECT_NE(shown.pixelColor(centre), window); // the chart
    // Outside the picture and its shadow: the window colour.
    EXPECT_EQ(shown.pixelColor(2, 2), window);

    ChartConfig empty = f.model->config();
    for (auto& row : empty.segments) row.value = "";
    f.model->setConfig(empty);
    ASSERT_FALSE(f.model->validation().parsed);
    const long long before = preview->framesPainted();
    const QImage message = preview->grab().toImage();
    EXPECT_EQ(preview->framesPainted(), before);
    EXPECT_EQ(message.pixelColor(centre.x(), centre.y() - preview->height() / 4), window);
}

TEST(PreviewView, PresentsTheFramesTheHelperThreadDraws) {
    WindowFixture f;
    f.model->open(ChartKind::bar);
    WindowFixture::settle();
    PreviewView* preview = f.window->content()->editor()->previewView();
    // Each clock step asks the helper for its frame; the preview shows it once it is finished.
    f.model->playback().seek(1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->framesFromHelper() > 0; }, 10000));
}

TEST(PreviewView, TheHelperScalesAFrameShownLargerThanItsBitmap) {
    testing::clearSettings();
    AppModel model({QStringLiteral("kelvaron")});
    model.open(ChartKind::pie);
    PreviewPipeline pipeline;
    pipeline.setRenderer(
        [&] { return ChartFactory::renderer(model.config(), *model.validation().parsed, model.format()); });
    pipeline.setFinish(&ScaledPreviewFrame::make);
    QSignalSpy ready(&pipeline, &PreviewPipeline::frameReady);
    pipeline.request(192, 108, 5.0, {288, 162});
    ASSERT_TRUE(ready.wait(10000));
    const auto frame = pipeline.present(192, 108, {288, 162});
    ASSERT_TRUE(frame);
    const QImage bitmap = wrapped(*frame->bitmap);
    EXPECT_EQ(bitmap.size(), QSize(192, 108));
    ASSERT_NE(frame->extra, nullptr);
    const QImage& shown = static_cast<const ScaledPreviewFrame&>(*frame->extra).picture;
    EXPECT_EQ(shown.size(), QSize(288, 162));
    // The same picture, larger: the pie's centre keeps its colour, the corners theirs.
    EXPECT_EQ(shown.pixelColor(144, 81), bitmap.pixelColor(96, 54));
    EXPECT_EQ(shown.pixelColor(2, 2), bitmap.pixelColor(1, 1));
    // Shown at its own size, or a pixel off by rounding, the bitmap goes on screen as drawn.
    EXPECT_EQ(bitmap.constBits(), frame->bitmap->data()); // wrapped, not copied
    EXPECT_EQ(ScaledPreviewFrame::make(*frame->bitmap, {192, 108}), nullptr);
    EXPECT_EQ(ScaledPreviewFrame::make(*frame->bitmap, {193, 107}), nullptr);
}

TEST(PreviewView, AClickRestartsTheAnimation) {
    WindowFixture f;
    f.model->open(ChartKind::line);
    WindowFixture::settle();
    Playback& clock = f.model->playback();
    clock.seek(2);
    ASSERT_FALSE(clock.isPlaying());
    PreviewView* preview = f.window->content()->editor()->previewView();
    QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(clock.isPlaying());
    EXPECT_LT(clock.time(), 2);
}

} // namespace
} // namespace kelvaron

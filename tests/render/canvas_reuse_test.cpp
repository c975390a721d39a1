// What the canvas lets a renderer keep between frames: coverage of a path, the picture a layer
// composited, and a workspace for layer pixels. Each must give the pixels drawing anew gives.
#include "render/canvas.h"
#include "support/pixels.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

// Equal within one step of rounding: a stroke rasterized into 8-bit coverage, and a shadow
// composited onto a picture first, each round once more than drawing straight onto the target.
bool sameWithinRounding(const Bitmap& a, const Bitmap& b) {
    return testing::largestDifference(a, b) <= 1;
}

Path star() {
    Path p;
    p.moveTo({60, 10});
    p.cubicTo({90, 40}, {110, 30}, {110, 60});
    p.lineTo({20, 40});
    p.lineTo({100, 40});
    p.lineTo({25, 70});
    p.close();
    return p;
}

// A frame: a background, a transform and a state to draw into.
void background(Canvas& c) {
    c.setFillColor({0.2, 0.3, 0.4, 1});
    c.fillRect({0, 0, double(c.width()), double(c.height())});
    c.translate(3.25, 1.5);
    c.scale(1.3, 1.3);
}

TEST(CanvasReuse, CoverageDrawsWhatFillAndStrokeDraw) {
    const Path path = star();
    const Affine placed = Affine::translation(5.5, 2.25);
    struct Case {
        bool stroke;
        double alpha;
        bool shadow;
        BlendMode blend;
    };
    for (Case k : {Case{false, 1, false, BlendMode::normal}, Case{true, 1, false, BlendMode::normal},
                   Case{false, 0.5, true, BlendMode::normal}, Case{true, 0.7, true, BlendMode::normal},
                   Case{false, 1, false, BlendMode::destinationOut}, Case{true, 1, false, BlendMode::copy}}) {
        auto setUp = [&](Canvas& c) {
            background(c);
            c.setAlpha(k.alpha);
            c.setBlendMode(k.blend);
            if (k.shadow) c.setShadow({3, -4}, 6, {0, 0, 0, 0.5});
            c.setFillColor({1, 0.5, 0, 0.9});
            c.setStrokeColor({0, 1, 0.5, 1});
            c.setLineWidth(5);
            c.setLineJoin(LineJoin::round);
        };
        Bitmap direct(160, 110), kept(160, 110);
        {
            Canvas c(direct);
            setUp(c);
            if (k.stroke)
                c.strokePath(path, placed);
            else
                c.fillPath(path, placed);
        }
        std::shared_ptr<const CoverageMask> mask;
        {
            Canvas c(kept);
            setUp(c);
            mask = c.coverage(path, placed, k.stroke);
            ASSERT_TRUE(mask);
        }
        // Drawn into another canvas later, where the mask was made for the same placement.
        kept.clear();
        {
            Canvas c(kept);
            setUp(c);
            c.fillCoverage(*mask, k.stroke);
        }
        EXPECT_TRUE(sameWithinRounding(direct, kept))
            << k.stroke << " " << k.alpha << " " << k.shadow << " " << int(k.blend);
    }
    Bitmap bmp(10, 10);
    Canvas c(bmp);
    EXPECT_FALSE(c.coverage(Path(), {}, false));
    c.setLineWidth(0);
    EXPECT_FALSE(c.coverage(star(), {}, true)); // draws nothing
}

TEST(CanvasReuse, KeptLayerPictureDrawsWhatTheLayerComposited) {
    auto group = [](Canvas& c) {
        c.setFillColor({1, 0, 0, 1});
        c.fillEllipse({20, 10, 60, 60});
        c.setFillColor({0, 0, 1, 0.6});
        c.fillRect({50, 30, 50, 30});
        c.setBlendMode(BlendMode::destinationOut);
        c.fillRect({40, 35, 30, 4}); // erases within the layer
        c.setBlendMode(BlendMode::normal);
    };
    for (bool shadow : {false, true}) {
        for (double alpha : {1.0, 0.45}) {
            auto open = [&](Canvas& c) {
                background(c);
                c.setAlpha(alpha);
                if (shadow) c.setShadow({4, -6}, 10, {0, 0, 0, 0.6});
                c.beginTransparencyLayer(Rect{15, 5, 95, 70});
            };
            Bitmap direct(180, 120), kept(180, 120), again(180, 120);
            {
                Canvas c(direct);
                open(c);
                group(c);
                c.endTransparencyLayer();
            }
            std::shared_ptr<const LayerPicture> picture;
            {
                Canvas c(kept);
                open(c);
                group(c);
                picture = c.endTransparencyLayerKeeping();
            }
            ASSERT_TRUE(picture);
            EXPECT_TRUE(sameWithinRounding(direct, kept)) << shadow << " " << alpha;
            // Drawn in a later frame over the same background, with no layer drawn at all.
            {
                Canvas c(again);
                background(c);
                c.drawPicture(*picture);
            }
            EXPECT_TRUE(sameWithinRounding(direct, again)) << shadow << " " << alpha;
            EXPECT_GT(picture->byteCount(), 0u);
        }
    }
    // A layer composited with another blend mode is not kept, but still composited.
    Bitmap bmp(100, 80);
    Canvas c(bmp);
    c.setFillColor({1, 1, 1, 1});
    c.fillRect({0, 0, 100, 80});
    c.setBlendMode(BlendMode::destinationOut);
    c.beginTransparencyLayer(Rect{0, 0, 50, 50});
    c.setFillColor({0, 0, 0, 1});
    c.fillRect({10, 10, 20, 20});
    EXPECT_FALSE(c.endTransparencyLayerKeeping());
    c.flush();
    EXPECT_EQ(bmp.pixel(20, 20), 0u);
    EXPECT_EQ(bmp.pixel(60, 60), 0xFFFFFFFFu);
}

TEST(CanvasReuse, WorkspaceLayersMatchCairosOwnGroups) {
    // Nested, bounded and unbounded layers, under a rectangle clip of partial pixels, two
    // rectangles, and a clip that is no rectangle at all (Cairo's group then).
    auto frame = [](Canvas& c, int clip) {
        background(c);
        if (clip == 1) c.clipToRect({10.5, 8.25, 90, 60});
        if (clip == 2) {
            Path two;
            two.addRect({5, 5, 40, 40});
            two.addRect({60, 20, 40, 40});
            c.clipToPath(two);
        }
        if (clip == 3) {
            Path disc;
            disc.addEllipse({10, 5, 90, 70});
            c.clipToPath(disc);
        }
        c.setShadow({2, -3}, 4, {0, 0, 0, 0.5});
        c.beginTransparencyLayer(Rect{0, 0, 110, 80});
        c.setFillColor({0.9, 0.8, 0.1, 1});
        c.fillEllipse({5, 5, 70, 60});
        c.beginTransparencyLayer();
        c.setFillColor({0.1, 0.8, 0.9, 0.8});
        c.fillRect({30, 20, 60, 40});
        c.setBlendMode(BlendMode::destinationOut);
        c.fillRect({35, 25, 10, 10});
        c.endTransparencyLayer();
        c.endTransparencyLayer();
    };
    CanvasWorkspace workspace;
    for (int clip = 0; clip < 4; ++clip) {
        Bitmap own(150, 110);
        {
            Canvas c(own);
            frame(c, clip);
        }
        // The same workspace serves frame after frame; its buffers come back cleared.
        for (int round = 0; round < 3; ++round) {
            Bitmap shared(150, 110);
            {
                Canvas c(shared, 150, 110, &workspace);
                frame(c, clip);
            }
            EXPECT_TRUE(sameWithinRounding(own, shared)) << "clip " << clip << " round " << round;
        }
    }
}

} // namespace
} // namespace kelvaron

// Canvas: shapes, strokes, alpha, transparency layers, shadows, blend modes and the state stack,
// checked by sampling pixels whose colour follows from the geometry.
#include "render/alpha_blur.h"
#include "render/canvas.h"
#include "support/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace kelvaron;

namespace {

constexpr double kPi = 3.14159265358979323846;

using kelvaron::testing::at;
using kelvaron::testing::Px;

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kWhite{1, 1, 1, 1};

// Premultiplied components of a pixel, each within tol.
#define EXPECT_PX(px, a, r, g, b, tol) EXPECT_TRUE(kelvaron::testing::near(px, Px{a, r, g, b}, tol))

// The standard normal distribution function.
double phi(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

} // namespace

TEST(Canvas, FillsRectanglesEllipsesAndRoundedRectangles) {
    Bitmap bmp(60, 40);
    {
        Canvas c(bmp);
        c.setFillColor(kRed);
        c.fillRect({2, 2, 10, 10});
        c.fillEllipse({20, 0, 20, 20});
        Path rr;
        rr.addRoundedRect({0, 22, 40, 18}, 8);
        c.setFillColor(kBlue);
        c.fillPath(rr);
        // Rectangles with their corners given the other way round are the same rectangle.
        c.setFillColor(kWhite);
        c.fillRect({58, 38, -6, -6});
    }
    EXPECT_PX(at(bmp, 2, 2), 255, 255, 0, 0, 0); // pixel-aligned edges are exact
    EXPECT_PX(at(bmp, 11, 11), 255, 255, 0, 0, 0);
    EXPECT_PX(at(bmp, 12, 5), 0, 0, 0, 0, 0);
    EXPECT_PX(at(bmp, 30, 10), 255, 255, 0, 0, 0); // centre of the disc
    EXPECT_PX(at(bmp, 21, 1), 0, 0, 0, 0, 0);      // bounding-box corner, outside the disc
    EXPECT_PX(at(bmp, 0, 22), 0, 0, 0, 0, 0);      // rounded away
    EXPECT_PX(at(bmp, 20, 22), 255, 0, 0, 255, 0); // straight top edge
    EXPECT_PX(at(bmp, 0, 31), 255, 0, 0, 255, 0);  // straight left edge
    EXPECT_PX(at(bmp, 54, 34), 255, 255, 255, 255, 0);
    EXPECT_PX(at(bmp, 51, 34), 0, 0, 0, 0, 0);
}

TEST(Canvas, DrawsWedgesAndTangentArcCornersWhereTheirGeometrySays) {
    // A pie wedge from 12 o'clock clockwise to 3 o'clock (angles of the y-down canvas, 0 = +x), and
    // a column whose top corners are rounded with tangent arcs of radius 10.
    Bitmap bmp(200, 100);
    {
        Canvas c(bmp);
        Path wedge;
        wedge.moveTo({50, 50});
        wedge.addArc({50, 50}, 40, -kPi / 2, 0);
        wedge.close();
        c.setFillColor(kRed);
        c.fillPath(wedge);
        Path column;
        column.moveTo({120, 90});
        column.addArcToPoint({120, 20}, {160, 20}, 10);
        column.addArcToPoint({160, 20}, {160, 90}, 10);
        column.lineTo({160, 90});
        column.close();
        c.setFillColor(kBlue);
        c.fillPath(column);
    }
    auto polar = [&](double degreesFromNoon, double r) {
        double a = degreesFromNoon * kPi / 180;
        return at(bmp, int(50 + r * std::sin(a)), int(50 - r * std::cos(a)));
    };
    EXPECT_EQ(polar(45, 30).r, 255);  // inside the wedge
    EXPECT_EQ(polar(10, 38).r, 255);  // near the rim
    EXPECT_EQ(polar(-45, 30).a, 0);   // counter-clockwise of 12 o'clock
    EXPECT_EQ(polar(135, 30).a, 0);   // past 3 o'clock
    EXPECT_EQ(polar(45, 43).a, 0);    // beyond the radius
    EXPECT_EQ(at(bmp, 121, 21).a, 0); // the rounded-off corner
    EXPECT_EQ(at(bmp, 158, 21).a, 0);
    EXPECT_EQ(at(bmp, 140, 20).b, 255); // the straight top between the arcs
    EXPECT_EQ(at(bmp, 120, 40).b, 255); // the straight side below them
    EXPECT_EQ(at(bmp, 124, 24).b, 255); // inside the arc
}

TEST(Canvas, AntialiasingCanBeTurnedOff) {
    for (bool on : {true, false}) {
        Bitmap bmp(20, 10);
        {
            Canvas c(bmp);
            c.setShouldAntialias(on);
            c.setFillColor(kRed);
            c.fillRect({0, 0, 10.25, 10});
        }
        EXPECT_NEAR(at(bmp, 10, 5).a, on ? 64 : 0, 1) << on;
    }
}

TEST(Canvas, FillsWithTheNonZeroWindingRule) {
    // A square with an inner square: wound the same way it stays filled, wound against it is a hole.
    struct Case {
        bool innerReversed;
        int innerAlpha;
    };
    for (Case k : {Case{false, 255}, Case{true, 0}}) {
        Bitmap bmp(30, 30);
        {
            Canvas c(bmp);
            Path p;
            p.addRect({0, 0, 30, 30});
            if (k.innerReversed) {
                p.moveTo({10, 10}), p.lineTo({10, 20}), p.lineTo({20, 20}), p.lineTo({20, 10}), p.close();
            } else {
                p.addRect({10, 10, 10, 10});
            }
            c.setFillColor(kRed);
            c.fillPath(p);
        }
        EXPECT_EQ(at(bmp, 15, 15).a, k.innerAlpha) << "reversed " << k.innerReversed;
        EXPECT_EQ(at(bmp, 5, 5).a, 255);
    }
}

TEST(Canvas, StrokesWithWidthCapsAndJoins) {
    // A horizontal line along y = 20 from x = 10 to 50; sample across and past the ends.
    struct Case {
        double width;
        LineCap cap;
        int coveredRows; // rows 20 − n … 20 + n − 1 are fully covered
        int pastEnd;     // how far the cap reaches past x = 50
    };
    const Case cases[] = {{2, LineCap::butt, 1, 0},
                          {8, LineCap::butt, 4, 0},
                          {8, LineCap::square, 4, 4},
                          {8, LineCap::round, 4, 4}};
    for (const Case& k : cases) {
        Bitmap bmp(70, 40);
        {
            Canvas c(bmp);
            c.setStrokeColor(kBlue);
            c.setLineWidth(k.width);
            c.setLineCap(k.cap);
            Path p;
            p.moveTo({10, 20}), p.lineTo({50, 20});
            c.strokePath(p);
        }
        int n = k.coveredRows;
        EXPECT_EQ(at(bmp, 30, 20 - n).a, 255) << k.width;
        EXPECT_EQ(at(bmp, 30, 20 + n - 1).a, 255) << k.width;
        EXPECT_EQ(at(bmp, 30, 20 - n - 1).a, 0) << k.width;
        EXPECT_EQ(at(bmp, 30, 20 + n).a, 0) << k.width;
        EXPECT_EQ(at(bmp, 50, 20).a, k.pastEnd > 0 ? 255 : 0) << "cap " << int(k.cap);
        EXPECT_EQ(at(bmp, 50 + k.pastEnd + 1, 20).a, 0) << "cap " << int(k.cap);
    }

    // Joins at a right-angled corner (10, 20) → (40, 20) → (40, 50), width 20: the outer corner
    // pixel (49, 10) is covered by a miter only; round joins also cover (46, 13), which lies inside
    // the quarter circle round the corner but beyond the bevel's diagonal.
    struct JoinCase {
        LineJoin join;
        int outerCorner, onArc;
    };
    for (JoinCase k : {JoinCase{LineJoin::miter, 255, 255}, JoinCase{LineJoin::round, 0, 255},
                       JoinCase{LineJoin::bevel, 0, 0}}) {
        Bitmap bmp(70, 70);
        {
            Canvas c(bmp);
            c.setLineWidth(20);
            c.setLineJoin(k.join);
            Path p;
            p.moveTo({10, 20}), p.lineTo({40, 20}), p.lineTo({40, 50});
            c.strokePath(p);
        }
        EXPECT_EQ(at(bmp, 49, 10).a, k.outerCorner) << int(k.join);
        EXPECT_EQ(at(bmp, 46, 13).a, k.onArc) << int(k.join);
    }
}

TEST(Canvas, FillAndStrokeDrawsTheStrokeOverTheFill) {
    Bitmap bmp(40, 40);
    {
        Canvas c(bmp);
        c.setFillColor(kRed);
        c.setStrokeColor(kBlue);
        c.setLineWidth(4);
        Path p;
        p.addRect({10, 10, 20, 20});
        c.drawPath(p, DrawMode::fillStroke);
    }
    EXPECT_PX(at(bmp, 20, 20), 255, 255, 0, 0, 0); // inside
    EXPECT_PX(at(bmp, 11, 20), 255, 0, 0, 255, 0); // inner half of the stroke, over the fill
    EXPECT_PX(at(bmp, 8, 20), 255, 0, 0, 255, 0);  // outer half
    EXPECT_EQ(at(bmp, 7, 20).a, 0);
}

TEST(Canvas, AlphaMultipliesEverythingAndIsPartOfTheSavedState) {
    Bitmap bmp(40, 10);
    {
        Canvas c(bmp);
        {
            Canvas::StateGuard g(c);
            c.setAlpha(0.5);
            c.setFillColor({1, 0, 0, 0.5});
            c.fillRect({0, 0, 10, 10}); // 0.25
            c.setStrokeColor({0, 0, 1, 1});
            c.setLineWidth(10);
            Path p;
            p.moveTo({10, 5}), p.lineTo({20, 5});
            c.strokePath(p); // 0.5
        }
        EXPECT_EQ(c.alpha(), 1);
        c.setFillColor({0, 1, 0, 1});
        c.fillRect({20, 0, 10, 10}); // alpha back to 1
    }
    EXPECT_PX(at(bmp, 5, 5), 64, 64, 0, 0, 1);
    EXPECT_PX(at(bmp, 15, 5), 128, 0, 0, 128, 1);
    EXPECT_PX(at(bmp, 25, 5), 255, 0, 255, 0, 0);
}

TEST(Canvas, LayerCompositesAsOnePicture) {
    // Two overlapping opaque squares at alpha 0.5: inside one layer the overlap is no darker than
    // the rest; drawn straight onto the canvas the second square covers the first at half strength.
    for (bool inLayer : {true, false}) {
        Bitmap bmp(40, 30);
        {
            Canvas c(bmp);
            c.setAlpha(0.5);
            std::optional<Canvas::LayerGuard> layer;
            if (inLayer) layer.emplace(c);
            c.setFillColor(kRed);
            c.fillRect({0, 0, 25, 30});
            c.setFillColor(kBlue);
            c.fillRect({15, 0, 25, 30});
        }
        Px overlap = at(bmp, 20, 15);
        EXPECT_PX(at(bmp, 5, 15), 128, 128, 0, 0, 1);
        EXPECT_PX(at(bmp, 35, 15), 128, 0, 0, 128, 1);
        if (inLayer)
            EXPECT_PX(overlap, 128, 0, 0, 128, 1);
        else
            EXPECT_PX(overlap, 191, 64, 0, 128, 1);
    }
}

TEST(Canvas, LayerStartsCleanAndRestoresTheStateItOpenedWith) {
    Bitmap bmp(20, 20);
    Canvas c(bmp);
    c.setAlpha(0.3);
    c.setBlendMode(BlendMode::destinationOut);
    c.setShadow({2, 2}, 3, {0, 0, 0, 1});
    c.setFillColor(kBlue);
    c.translate(5, 0);
    {
        Canvas::LayerGuard layer(c, Rect{0, 0, 10, 10});
        EXPECT_EQ(c.alpha(), 1);
        EXPECT_EQ(c.blendMode(), BlendMode::normal);
        EXPECT_FALSE(c.shadow());
        EXPECT_EQ(c.fillColor(), kBlue); // colours and the transform carry on
        EXPECT_EQ(c.currentTransform(), Affine::translation(5, 0));
        c.setAlpha(0.9);
        c.translate(1, 1);
    }
    EXPECT_EQ(c.alpha(), 0.3);
    EXPECT_EQ(c.blendMode(), BlendMode::destinationOut);
    EXPECT_TRUE(c.shadow());
    EXPECT_EQ(c.currentTransform(), Affine::translation(5, 0));
    EXPECT_EQ(c.depth(), 0);
}

TEST(Canvas, BoundedLayerClipsItsContent) {
    Bitmap bmp(40, 20);
    {
        Canvas c(bmp);
        c.scale(2, 2);
        Canvas::LayerGuard layer(c, Rect{0, 0, 5, 10}); // device x 0 … 10
        c.setFillColor(kRed);
        c.fillRect({0, 0, 20, 10});
    }
    EXPECT_EQ(at(bmp, 9, 10).a, 255);
    EXPECT_EQ(at(bmp, 10, 10).a, 0);
    EXPECT_EQ(at(bmp, 30, 10).a, 0);
}

TEST(Canvas, DestinationOutErasesOnlyInsideTheLayer) {
    // A white background, then a layer with a red square from which a disc is cut: the hole shows
    // the white background, not transparency.
    Bitmap bmp(40, 40);
    {
        Canvas c(bmp);
        c.setFillColor(kWhite);
        c.fillRect({0, 0, 40, 40});
        {
            Canvas::LayerGuard layer(c, Rect{0, 0, 40, 40});
            c.setFillColor(kRed);
            c.fillRect({5, 5, 30, 30});
            c.setBlendMode(BlendMode::destinationOut);
            c.setFillColor({0, 0, 0, 1});
            c.fillEllipse({10, 10, 20, 20});
        }
        // At the canvas's own level the same cut erases the background itself.
        c.setBlendMode(BlendMode::destinationOut);
        c.fillRect({0, 0, 3, 3});
        // A half-transparent eraser removes half.
        c.setFillColor({0, 0, 0, 0.5});
        c.fillRect({37, 37, 3, 3});
    }
    EXPECT_PX(at(bmp, 20, 20), 255, 255, 255, 255, 0);
    EXPECT_PX(at(bmp, 7, 7), 255, 255, 0, 0, 0);
    EXPECT_PX(at(bmp, 1, 1), 0, 0, 0, 0, 0);
    EXPECT_PX(at(bmp, 38, 38), 128, 128, 128, 128, 1);
}

TEST(Canvas, CopyInsideALayerReplacesTheLayerAlone) {
    // As the area of a line chart: an outline stroke, then the area filled in copy mode at half alpha
    // replaces the stroke's inner half inside the layer, and the background still shows below.
    Bitmap bmp(40, 40);
    {
        Canvas c(bmp);
        c.setFillColor(kWhite);
        c.fillRect({0, 0, 40, 40});
        Canvas::LayerGuard layer(c, Rect{0, 0, 40, 40});
        Path area;
        area.addRect({10, 10, 20, 20});
        c.setStrokeColor({0, 0, 0, 1});
        c.setLineWidth(6);
        c.strokePath(area);
        Canvas::StateGuard state(c);
        c.setBlendMode(BlendMode::copy);
        c.setFillColor({0, 0, 1, 0.5});
        c.fillPath(area);
    }
    EXPECT_PX(at(bmp, 20, 20), 255, 128, 128, 255, 1); // half blue over white
    EXPECT_PX(at(bmp, 11, 20), 255, 128, 128, 255, 1); // the stroke's inner half was replaced
    EXPECT_PX(at(bmp, 8, 20), 255, 0, 0, 0, 0);        // its outer half stays
    EXPECT_PX(at(bmp, 3, 20), 255, 255, 255, 255, 0);
}

TEST(Canvas, ShadowFallsByItsOffsetWithHeightPointingUp) {
    // A hard shadow (blur 0) of a 10 × 10 square at (20, 20): offset (6, 4) moves it 6 right and
    // 4 up on the picture; a negative height moves it down.
    struct Case {
        Size offset;
        int dx, dy; // on the picture, y down
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (Case k : {Case{{6, 4}, 6, -4}, Case{{0, -10}, 0, 10}, Case{{-5, 0}, -5, 0}}) {
        Bitmap bmp(60, 60);
        {
            Canvas c(bmp);
            c.setShadow(k.offset, 0, {0, 0, 1, 0.5});
            c.setFillColor(kRed);
            c.fillRect({20, 20, 10, 10});
        }
        // A point of the shadow beside the square, and its mirror image through the square's centre.
        int sx = 25 + k.dx + 4 * sign(k.dx), sy = 25 + k.dy + 4 * sign(k.dy);
        EXPECT_PX(at(bmp, sx, sy), 128, 0, 0, 128, 1) << k.dx << "," << k.dy;
        EXPECT_EQ(at(bmp, 50 - sx, 50 - sy).a, 0) << k.dx << "," << k.dy;
        EXPECT_PX(at(bmp, 25, 25), 255, 255, 0, 0, 0); // the square lies over its shadow
    }
}

TEST(Canvas, ShadowBlurSpreadsLikeAGaussianOfHalfTheRadius) {
    // A wide opaque bar casts a shadow 40 px below itself. Along the shadow's exposed lower edge at
    // y = 140 the coverage follows the normal distribution with sigma = blur / 2, for blurs made on
    // the full plane and on reduced ones alike, within 6 levels of 255.
    for (double blur : {3.0, 8.0, 12.0, 16.0, 30.0, 48.0, 100.0}) {
        const double sigma = blur / 2;
        Bitmap bmp(400, 400);
        {
            Canvas c(bmp);
            c.setShadow({0, -40}, blur, {0, 0, 0, 1});
            c.setFillColor(kRed);
            c.fillRect({0, 0, 400, 100}); // its shadow covers y < 140
        }
        for (double d : {-2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.0}) {
            int y = 140 + static_cast<int>(std::floor(d * sigma));
            if (y < 100) continue; // under the bar
            // The shadow of the bar spans y 40 … 140; both its edges blur (at the pixel's centre).
            double expected = 255 * (phi((140 - (y + 0.5)) / sigma) - phi((40 - (y + 0.5)) / sigma));
            EXPECT_NEAR(at(bmp, 200, y).a, expected, 6) << "blur " << blur << ", " << d << " sigma";
        }
        EXPECT_EQ(at(bmp, 200, 140 + static_cast<int>(3.5 * sigma) + 2).a, 0)
            << "blur " << blur; // out of reach
    }
    // The shadow colour's alpha and the context alpha both scale the shadow.
    Bitmap full(200, 200), faint(200, 200);
    for (Bitmap* b : {&full, &faint}) {
        Canvas c(*b);
        if (b == &faint) c.setAlpha(0.5);
        c.setShadow({0, -40}, 16, {0, 0, 0, b == &faint ? 0.5 : 1});
        c.setFillColor(kRed);
        c.fillRect({0, 0, 200, 60});
    }
    EXPECT_NEAR(at(faint, 100, 84).a, 0.25 * at(full, 100, 84).a, 2);
}

TEST(Canvas, ShadowFollowsSubPixelOffsets) {
    // Half a pixel of offset puts half the coverage into the next column.
    Bitmap bmp(40, 40);
    {
        Canvas c(bmp);
        c.setShadow({10.5, 0}, 0, {0, 0, 0, 1});
        c.setFillColor(kRed);
        c.fillRect({0, 10, 10, 10});
    }
    EXPECT_EQ(at(bmp, 19, 15).a, 255);
    EXPECT_NEAR(at(bmp, 20, 15).a, 128, 1);
    EXPECT_EQ(at(bmp, 21, 15).a, 0);
}

TEST(Canvas, LayerCastsOneShadowForItsWholeContentWithItsOpeningState) {
    // Two squares side by side in a layer opened with a shadow and alpha 0.5; the shadow's colour
    // reaches the bitmap only where neither square covers it, and the layer alpha scales both.
    Bitmap bmp(80, 40);
    {
        Canvas c(bmp);
        c.setAlpha(0.5);
        c.setShadow({0, -10}, 0, {0, 0, 1, 1});
        Canvas::LayerGuard layer(c, Rect{0, 0, 80, 40});
        c.setFillColor(kRed);
        c.fillRect({10, 5, 20, 20});
        c.fillRect({20, 5, 20, 20}); // overlaps the first: one picture, one shadow
    }
    EXPECT_PX(at(bmp, 25, 30), 128, 0, 0, 128, 1);  // the shadow alone, below the squares
    EXPECT_PX(at(bmp, 25, 10), 128, 128, 0, 0, 1);  // the layer alone, above the shadow
    EXPECT_PX(at(bmp, 25, 20), 191, 128, 0, 64, 2); // the layer (0.5 red) over the shadow (0.5 blue)
    EXPECT_PX(at(bmp, 35, 20), 191, 128, 0, 64, 2); // where the squares overlapped nothing differs
}

TEST(Canvas, BoundedLayerShadowMayReachPastTheBounds) {
    Bitmap bmp(60, 60);
    {
        Canvas c(bmp);
        c.setShadow({0, -20}, 4, {0, 0, 0, 1});
        Canvas::LayerGuard layer(c, Rect{10, 10, 20, 20});
        c.setFillColor(kRed);
        c.fillRect({10, 10, 20, 20});
    }
    EXPECT_GT(at(bmp, 20, 40).a, 250);
    EXPECT_EQ(at(bmp, 20, 20).r, 255);
}

// A scene of shadowed layers (alpha, a nested layer, transparent and opaque content, a fractional
// offset) over a striped background, optionally clipped.
void drawShadowScene(Bitmap& bmp, double blur, const Path* clip, const Rect* clipRect) {
    Canvas c(bmp);
    c.clearRect({0, 0, 120, 120});
    for (int i = 0; i < 12; ++i) {
        c.setFillColor({i % 2 ? 0.9 : 0.2, 0.5, i % 3 ? 0.1 : 0.8, i % 4 ? 1 : 0.6});
        c.fillRect({i * 10.0, 0, 10, 120});
    }
    if (clip) c.clipToPath(*clip);
    if (clipRect) c.clipToRect(*clipRect);
    c.setAlpha(0.8);
    c.setShadow({4.5, -6.25}, blur, {0.1, 0, 0.3, 0.7});
    Canvas::LayerGuard outer(c, Rect{10, 10, 90, 90});
    c.setFillColor({1, 0, 0, 1});
    c.fillEllipse({15, 15, 60, 60});
    c.setFillColor({0, 0, 1, 0.5});
    c.fillRect({40, 40, 50, 30});
    c.setShadow({-3, 3}, blur / 2, {0, 0, 0, 1});
    c.setAlpha(0.5);
    Canvas::LayerGuard inner(c, Rect{50, 20, 40, 30});
    c.setFillColor({0, 1, 0, 1});
    c.fillRect({55, 25, 25, 15});
}

TEST(Canvas, ShadowedLayersLookTheSameWhicheverWayTheyAreComposited) {
    // Under a clip of whole-pixel rectangles shadowed layers composite in one pass of their own;
    // under any other clip Cairo composites them. A clip that contains the whole picture must not
    // change a pixel beyond rounding, for blurs on the full plane and on a reduced one.
    Path everything;
    everything.addEllipse({-200, -200, 520, 520});
    for (double blur : {0.0, 5.0, 20.0, 40.0}) {
        Bitmap fused(120, 120), general(120, 120);
        drawShadowScene(fused, blur, nullptr, nullptr);
        drawShadowScene(general, blur, &everything, nullptr);
        int worst = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                Px a = at(fused, x, y), b = at(general, x, y);
                worst = std::max({worst, std::abs(a.a - b.a), std::abs(a.r - b.r), std::abs(a.g - b.g),
                                  std::abs(a.b - b.b)});
            }
        EXPECT_LE(worst, 2) << "blur " << blur;
    }
}

TEST(Canvas, ShadowsKeepToTheClip) {
    // The same scene clipped to the left half, by a whole-pixel rectangle and by a path. (The clip
    // also holds back content that would have cast shadow, so only pixels far from it match the
    // unclipped scene.)
    Path half;
    half.addRect({0, 0, 60.5, 120});
    const Rect halfRect{0, 0, 60, 120};
    Bitmap byRect(120, 120), byPath(120, 120), unclipped(120, 120), background(120, 120);
    drawShadowScene(byRect, 20, nullptr, &halfRect);
    drawShadowScene(byPath, 20, &half, nullptr);
    drawShadowScene(unclipped, 20, nullptr, nullptr);
    {
        Canvas c(background); // the stripes alone
        for (int i = 0; i < 12; ++i) {
            c.setFillColor({i % 2 ? 0.9 : 0.2, 0.5, i % 3 ? 0.1 : 0.8, i % 4 ? 1 : 0.6});
            c.fillRect({i * 10.0, 0, 10, 120});
        }
    }
    for (int y = 0; y < 120; y += 7) {
        EXPECT_EQ(byRect.pixel(8, y), unclipped.pixel(8, y)) << y;
        EXPECT_EQ(byRect.pixel(90, y), background.pixel(90, y)) << y;
        EXPECT_EQ(byPath.pixel(90, y), background.pixel(90, y)) << y;
    }
}

TEST(Canvas, TransformsMapUserSpaceAndPathTransformsPlaceShapes) {
    Bitmap bmp(100, 100);
    {
        Canvas c(bmp);
        c.translate(10, 20);
        c.scale(2, 2);
        Affine t = c.currentTransform();
        EXPECT_EQ(t, (Affine{2, 0, 0, 2, 10, 20}));
        c.setFillColor(kRed);
        c.fillRect({0, 0, 5, 5}); // device 10 … 20 × 20 … 30

        // A unit square placed by translation and scale, stroked with a user-space width of 1
        // (2 pixels), not scaled by the path's own transform.
        Path unit;
        unit.addRect({0, 0, 1, 1});
        c.setFillColor(kBlue);
        Affine place = Affine::translation(20, 10).after(Affine::scaling(10, 10));
        c.fillPath(unit, place); // user 20 … 30 × 10 … 20 → device 50 … 70 × 40 … 60
        c.setStrokeColor({0, 1, 0, 1});
        c.setLineWidth(1);
        c.strokePath(unit, Affine::translation(35, 10).after(Affine::scaling(5, 5))); // device 80 … 90
    }
    EXPECT_EQ(at(bmp, 10, 20).r, 255);
    EXPECT_EQ(at(bmp, 19, 29).r, 255);
    EXPECT_EQ(at(bmp, 20, 30).a, 0);
    EXPECT_EQ(at(bmp, 50, 40).b, 255);
    EXPECT_EQ(at(bmp, 69, 59).b, 255);
    EXPECT_EQ(at(bmp, 70, 50).a, 0);
    EXPECT_EQ(at(bmp, 79, 45).g, 255); // the left edge at device 80 with 1 px each side
    EXPECT_EQ(at(bmp, 80, 45).g, 255);
    EXPECT_EQ(at(bmp, 78, 45).a, 0);
    EXPECT_EQ(at(bmp, 85, 45).a, 0);
}

TEST(Canvas, ClipsAndClearsInUserSpace) {
    Bitmap bmp(40, 40);
    {
        Canvas c(bmp);
        c.setFillColor(kRed);
        {
            Canvas::StateGuard g(c);
            Path tri;
            tri.moveTo({0, 0}), tri.lineTo({40, 0}), tri.lineTo({0, 40}), tri.close();
            c.clipToPath(tri);
            c.clipToRect({0, 0, 20, 40});
            c.fillRect({0, 0, 40, 40});
        }
        c.fillRect({30, 30, 10, 10}); // the clip is gone after restore
        c.scale(2, 2);
        c.clearRect({0, 0, 2, 2}); // device 0 … 4
    }
    EXPECT_EQ(at(bmp, 10, 10).a, 255);
    EXPECT_EQ(at(bmp, 25, 5).a, 0);  // outside the rectangle
    EXPECT_EQ(at(bmp, 15, 30).a, 0); // outside the triangle
    EXPECT_EQ(at(bmp, 35, 35).a, 255);
    EXPECT_EQ(at(bmp, 3, 3).a, 0);
    EXPECT_EQ(at(bmp, 5, 5).a, 255);
}

TEST(Canvas, DegenerateInputDrawsNothingAndBreaksNothing) {
    Bitmap bmp(20, 20);
    {
        Canvas c(bmp);
        c.setFillColor(kRed);
        {
            Canvas::StateGuard g(c);
            c.scale(0, 0);
            EXPECT_EQ(c.currentTransform(), (Affine{0, 0, 0, 0, 0, 0}));
            c.fillRect({0, 0, 20, 20});
            Canvas::LayerGuard layer(c, Rect{0, 0, 20, 20});
            c.fillRect({0, 0, 20, 20});
        }
        {
            Canvas::StateGuard g(c);
            c.translate(NAN, 0);
            c.fillRect({0, 0, 20, 20});
        }
        // Non-finite values in paths, colours, widths, bounds and shadows.
        c.setLineWidth(NAN);
        c.setShadow({NAN, INFINITY}, NAN, {NAN, 0, 0, 1});
        Path p;
        p.moveTo({0, 0}), p.lineTo({NAN, 5}), p.lineTo({1e300, -1e300}), p.close();
        c.fillPath(p);
        c.strokePath(p);
        c.clearShadow();
        c.beginTransparencyLayer(Rect{NAN, 0, INFINITY, 5});
        c.endTransparencyLayer();
        c.fillRect({0, 0, 0, 0});
        // The canvas still draws afterwards.
        c.setFillColor(kBlue);
        c.fillRect({15, 15, 5, 5});
    }
    EXPECT_EQ(at(bmp, 17, 17).b, 255);
    EXPECT_EQ(at(bmp, 1, 18).r, 0);
}

TEST(Canvas, PathWithANaNPointAnywhereDrawsNothing) {
    // Cairo would draw a NaN point as garbage, whichever point of the path it is.
    for (int nan = 0; nan < 4; ++nan) {
        Bitmap bmp(20, 20);
        {
            Canvas c(bmp);
            c.setFillColor(kRed);
            Point corners[4] = {{2, 2}, {18, 2}, {18, 18}, {2, 18}};
            corners[nan].y = NAN;
            Path p;
            p.moveTo(corners[0]), p.lineTo(corners[1]), p.lineTo(corners[2]), p.lineTo(corners[3]), p.close();
            c.fillPath(p);
        }
        for (auto [x, y] : {std::pair{10, 10}, {3, 3}, {16, 16}}) EXPECT_EQ(at(bmp, x, y).a, 0) << nan;
    }
}

TEST(Canvas, DrawsIntoWrappedMemoryWithinItsSize) {
    // Foreign memory with a wider stride; the canvas covers only the top-left 8 × 4 pixels.
    std::vector<std::uint8_t> memory(16 * 4 * 6, 0xAB);
    Bitmap wrapped(memory.data(), 12, 6, 16 * 4);
    {
        Canvas c(wrapped, 8, 4);
        EXPECT_EQ(c.width(), 8);
        c.clearRect({0, 0, 100, 100});
        c.setFillColor({0, 1, 0, 1});
        c.fillRect({-10, -10, 100, 100});
    }
    EXPECT_EQ(wrapped.pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(wrapped.pixel(7, 3), 0xFF00FF00u);
    EXPECT_EQ(wrapped.pixel(8, 0), 0xABABABABu); // right of the canvas
    EXPECT_EQ(wrapped.pixel(0, 4), 0xABABABABu); // below it
    EXPECT_EQ(memory[12 * 4], 0xAB);             // the stride's padding
    // Sizes beyond the bitmap are clamped to it.
    Bitmap small(4, 4);
    Canvas c(small, 100, 100);
    EXPECT_EQ(c.width(), 4);
    EXPECT_EQ(c.height(), 4);
}

// A canvas that cannot draw says so, instead of leaving its pixels blank as if drawn; degenerate
// input that simply draws nothing is no failure.
TEST(Canvas, ReportsWhenItCannotDraw) {
    Bitmap fine(8, 8);
    {
        Canvas c(fine);
        c.scale(0, 0);
        c.fillRect({0, 0, 4, 4});
        c.beginTransparencyLayer({Rect{0, 0, 1e300, 1e300}});
        c.endTransparencyLayer();
        EXPECT_EQ(c.failure(), std::nullopt);
    }
    // Wider than the drawing library accepts: every step is refused, in layers and out of them.
    constexpr int kWide = 40000;
    std::vector<std::uint8_t> memory(std::size_t(kWide) * 4 * 2);
    Bitmap wide(memory.data(), kWide, 2, kWide * 4);
    Canvas c(wide);
    c.setShadow({2, 2}, 4, {0, 0, 0, 0.5});
    c.beginTransparencyLayer();
    c.setFillColor(kRed);
    c.fillRect({0, 0, 10, 2});
    c.endTransparencyLayer();
    EXPECT_EQ(c.failure(), "Bildgröße wird nicht unterstützt");
    EXPECT_EQ(c.depth(), 0);
}

TEST(Canvas, GuardsKeepTheStackBalanced) {
    Bitmap bmp(10, 10);
    Canvas c(bmp);
    {
        Canvas::StateGuard outer(c);
        EXPECT_EQ(c.depth(), 1);
        Canvas::LayerGuard layer(c);
        EXPECT_EQ(c.depth(), 2);
        EXPECT_EQ(c.layerDepth(), 1);
        Canvas::StateGuard inner(c);
        EXPECT_EQ(c.depth(), 3);
    }
    EXPECT_EQ(c.depth(), 0);
    EXPECT_EQ(c.layerDepth(), 0);
}

TEST(CanvasDeathTest, UnbalancedUseAssertsInDebugAndIsSafeInRelease) {
    Bitmap bmp(10, 10);
    // Restoring what was never saved.
    EXPECT_DEBUG_DEATH(
        {
            Canvas c(bmp);
            c.restore();
        },
        "restore");
    // A restore that would cross an open layer.
    EXPECT_DEBUG_DEATH(
        {
            Canvas c(bmp);
            c.beginTransparencyLayer();
            c.restore();
            c.endTransparencyLayer();
        },
        "restore");
    // A frame that ends with a layer still open: in release builds the layer is still composited.
    EXPECT_DEBUG_DEATH(
        {
            Canvas c(bmp);
            c.save();
            c.beginTransparencyLayer();
            c.setFillColor(kRed);
            c.fillRect({0, 0, 10, 10});
        },
        "unbalanced");
#ifdef NDEBUG
    EXPECT_EQ(at(bmp, 5, 5).r, 255);
#endif
}

TEST(AlphaBlur, KeepsCoverageAndStaysCentred) {
    for (double sigma : {0.8, 3.0, 8.0, 12.5, 150.0}) {
        int e = AlphaBlur::extent(sigma);
        if (sigma <= BoxBlur::kMaxSigma) {
            EXPECT_GE(e, sigma * 2.5 - 1) << sigma; // three boxes reach about 2.8 sigma
            EXPECT_LT(e, sigma * 3.2 + 2) << sigma;
        }
        // An opaque square block, large enough that its blurred coverage stays well above one level.
        int b = std::max(9, 2 * static_cast<int>(2 * sigma) + 1);
        AlphaBlur blur;
        int n = 2 * e + b;
        std::uint8_t* plane = blur.prepare(n, n);
        for (int y = e; y < e + b; ++y) std::memset(plane + y * blur.stride() + e, 255, b);
        const std::uint8_t* out = blur.blur(sigma);
        long total = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) total += out[y * blur.stride() + x];
        EXPECT_NEAR(total, 255.0 * b * b, 255.0 * b * b * 0.02) << sigma;
        // Mirror symmetry about the block's centre, along a row and between row and column.
        int c = e + b / 2;
        for (int d = 1; d < e + b / 2; d += 3) {
            EXPECT_NEAR(out[c * blur.stride() + c - d], out[c * blur.stride() + c + d], 1) << sigma;
            EXPECT_NEAR(out[c * blur.stride() + c + d], out[(c + d) * blur.stride() + c], 1) << sigma;
        }
    }
}

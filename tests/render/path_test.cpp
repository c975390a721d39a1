// Path construction and tight bounds.
#include "render/path.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kelvaron;

namespace {
constexpr double kPi = 3.14159265358979323846;

void expectRect(const Rect& r, double x, double y, double w, double h, double tol = 1e-6) {
    EXPECT_NEAR(r.x, x, tol);
    EXPECT_NEAR(r.y, y, tol);
    EXPECT_NEAR(r.width, w, tol);
    EXPECT_NEAR(r.height, h, tol);
}
} // namespace

TEST(Path, BoundsAreTightForCurves) {
    Path circle;
    circle.addEllipse({10, 20, 100, 50});
    expectRect(circle.bounds(), 10, 20, 100, 50);

    // The control points reach y = -100, the curve itself only -75.
    Path bump;
    bump.moveTo({0, 0});
    bump.cubicTo({0, -100}, {100, -100}, {100, 0});
    expectRect(bump.bounds(), 0, -75, 100, 75);

    EXPECT_EQ(Path().bounds(), Rect{});
}

TEST(Path, ArcEndsWhereItsAnglesSay) {
    struct Case {
        double a0, a1;
        bool negative;
        double ex, ey;
    };
    const Case cases[] = {
        {0, kPi / 2, false, 0, 10},           // clockwise on screen: +x to +y (down)
        {0, kPi / 2, true, 0, 10},            // the long way round, same end
        {-kPi / 2, 1.5 * kPi, false, 0, -10}, // full circle
        {0.3, 0.3 + 0.01, false, 10 * std::cos(0.31), 10 * std::sin(0.31)},
    };
    for (const auto& c : cases) {
        Path p;
        p.addArc({0, 0}, 10, c.a0, c.a1, c.negative);
        EXPECT_NEAR(p.currentPoint().x, c.ex, 1e-9);
        EXPECT_NEAR(p.currentPoint().y, c.ey, 1e-9);
    }
    // Every point of a quarter arc stays within the Bézier approximation's error of the circle.
    Path q;
    q.addArc({0, 0}, 100, 0, kPi / 2);
    expectRect(q.bounds(), 0, 0, 100, 100, 0.03);
}

TEST(Path, TangentArcRoundsACorner) {
    // Corner at (100, 0) between a line going right and one going down, radius 20.
    Path p;
    p.moveTo({0, 0});
    p.addArcToPoint({100, 0}, {100, 100}, 20);
    EXPECT_NEAR(p.currentPoint().x, 100, 1e-9);
    EXPECT_NEAR(p.currentPoint().y, 20, 1e-9);
    Rect b = p.bounds();
    EXPECT_NEAR(b.maxX(), 100, 1e-6);
    EXPECT_NEAR(b.maxY(), 20, 1e-6);
    // Collinear points give a straight line to the first tangent point.
    Path s;
    s.moveTo({0, 0});
    s.addArcToPoint({50, 0}, {100, 0}, 10);
    EXPECT_EQ(s.currentPoint(), (Point{50, 0}));
}

TEST(Path, RoundedRectClampsRadiusAndAppendTransforms) {
    Path r;
    r.addRoundedRect({0, 0, 40, 10}, 50);
    expectRect(r.bounds(), 0, 0, 40, 10);
    Path moved;
    moved.append(r, Affine::translation(5, 7).after(Affine::scaling(2, 2)));
    expectRect(moved.bounds(), 5, 7, 80, 20);
}

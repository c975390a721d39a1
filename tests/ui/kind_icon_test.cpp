// The chart-kind figures of the start page: their geometry on the card's 180 × 104 canvas and the
// colours that land where the geometry says.
#include "ui/kind_icon.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace kelvaron {
namespace {

const QSizeF kCard(180, 104);

TEST(KindIcon, GeometryOnTheCardCanvas) {
    const KindIcon::Circle c = KindIcon::circle(kCard);
    EXPECT_DOUBLE_EQ(c.centre.x(), 90);
    EXPECT_DOUBLE_EQ(c.centre.y(), 52);
    EXPECT_NEAR(c.radius, 47.84, 1e-9);
    EXPECT_NEAR(c.holeRadius, 26.312, 1e-9);
    // Separators end 2 pt beyond the rim at 0°, 216° and 324°.
    EXPECT_NEAR(c.separatorEnds[0].x(), 90, 1e-9);
    EXPECT_NEAR(c.separatorEnds[0].y(), 52 - 49.84, 1e-9);
    EXPECT_NEAR(c.separatorEnds[1].x(), 90 - 0.587785 * 49.84, 1e-4);
    EXPECT_NEAR(c.separatorEnds[1].y(), 52 + 0.809017 * 49.84, 1e-4);
    EXPECT_NEAR(c.separatorEnds[2].x(), 90 - 0.587785 * 49.84, 1e-4);
    EXPECT_NEAR(c.separatorEnds[2].y(), 52 - 0.809017 * 49.84, 1e-4);

    const auto bars = KindIcon::bars(kCard);
    const double barY[4] = {4.68, 30.68, 56.68, 82.68};
    const double barLength[4] = {168, 131.04, 92.4, 53.76};
    const auto columns = KindIcon::columns(kCard);
    const double columnX[4] = {7.2, 52.2, 97.2, 142.2};
    const double columnHeight[4] = {43.2, 67.2, 52.8, 96};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(bars[i].x(), 6, 1e-9);
        EXPECT_NEAR(bars[i].y(), barY[i], 1e-9);
        EXPECT_NEAR(bars[i].width(), barLength[i], 1e-9);
        EXPECT_NEAR(bars[i].height(), 16.64, 1e-9);
        EXPECT_NEAR(columns[i].x(), columnX[i], 1e-9);
        EXPECT_NEAR(columns[i].width(), 30.6, 1e-9);
        EXPECT_NEAR(columns[i].height(), columnHeight[i], 1e-9);
        EXPECT_NEAR(columns[i].bottom(), 100, 1e-9); // every column stands on y = h − 4
    }

    const auto points = KindIcon::linePoints(kCard);
    const double x[5] = {10, 50, 90, 130, 170};
    const double y[5] = {67.9, 46.4, 59.3, 29.2, 12};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(points[i].x(), x[i], 1e-9);
        EXPECT_NEAR(points[i].y(), y[i], 1e-9);
    }
}

QImage drawn(ChartKind kind) {
    QImage image(180, 104, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    KindIcon::draw(p, kind, KindIcon::defaultColors(), kCard);
    p.end();
    return image;
}

// The colour at `degrees` from 12 o'clock, `radius` from the centre of the card canvas.
QColor atAngle(const QImage& image, double degrees, double radius) {
    const double a = degrees * std::numbers::pi / 180;
    return image.pixelColor(int(90 + radius * std::sin(a)), int(52 - radius * std::cos(a)));
}

TEST(KindIcon, DrawsEachFigureWhereItsGeometryLies) {
    const auto colors = KindIcon::defaultColors();
    const QColor tile = KindIcon::tileColor();

    const QImage pie = drawn(ChartKind::pie);
    EXPECT_EQ(atAngle(pie, 100, 20), colors[0]); // 60 % wedge from 0° to 216°
    EXPECT_EQ(atAngle(pie, 270, 20), colors[1]); // 216° to 324°
    EXPECT_EQ(atAngle(pie, 342, 30), colors[2]); // 324° to 360°
    EXPECT_EQ(atAngle(pie, 216, 30), tile);      // separator line
    EXPECT_EQ(pie.pixelColor(90, 52 - 10).alpha(), 255);
    EXPECT_EQ(pie.pixelColor(2, 2).alpha(), 0); // outside the circle the canvas stays clear

    const QImage donut = drawn(ChartKind::donut);
    EXPECT_EQ(atAngle(donut, 100, 10), tile); // the hole
    EXPECT_EQ(atAngle(donut, 100, 40), colors[0]);

    const QImage bar = drawn(ChartKind::bar);
    EXPECT_EQ(bar.pixelColor(100, 13), colors[0]);          // first bar, full length
    EXPECT_EQ(bar.pixelColor(100, 90), QColor(0, 0, 0, 0)); // last bar ends at x ≈ 59.8
    EXPECT_EQ(bar.pixelColor(40, 90), colors[3]);
    EXPECT_NEAR(bar.pixelColor(4, 50).alphaF(), 0.5, 0.01); // the axis, white at 50 %

    const QImage column = drawn(ChartKind::column);
    EXPECT_EQ(column.pixelColor(158, 20), colors[3]);           // the tallest column reaches y = 4
    EXPECT_EQ(column.pixelColor(22, 40).alpha(), 0);            // above the first column (top at 56.8)
    EXPECT_NEAR(column.pixelColor(90, 99).alphaF(), 0.5, 0.01); // base line y = 99 … 101

    const QImage line = drawn(ChartKind::line);
    EXPECT_EQ(line.pixelColor(130, 29), colors[0]); // a point marker
    EXPECT_EQ(line.pixelColor(90, 90).alpha(), 0);  // no area under a line

    const QImage area = drawn(ChartKind::area);
    const QColor fill = area.pixelColor(90, 90); // under the line, above the base
    EXPECT_NEAR(fill.alphaF(), 0.45, 0.01);
    EXPECT_NEAR(fill.redF(), colors[1].redF(), 0.02);
}

} // namespace
} // namespace kelvaron

// KindIcon: geometry and drawing of the chart-kind figures on the start page's cards.
#include "ui/kind_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace kelvaron {

namespace {

// A point on the circle at `degrees` clockwise from 12 o'clock.
QPointF onCircle(QPointF c, double radius, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    // The cosine is subtracted because y grows downwards: 0 degrees gives the top of the circle,
    // 90 its right edge.
    return {c.x() + radius * std::sin(a), c.y() - radius * std::cos(a)};
}

// The closed wedge from the centre along the circle clockwise from `from` to `to` (degrees from
// 12 o'clock). Qt counts angles counter-clockwise from 3 o'clock, hence 90 − a and a negative sweep.
QPainterPath wedge(QPointF c, double radius, double from, double to) {
    QPainterPath path(c);
    // arcTo first draws the straight edge from the centre to the start of the arc, and closing the
    // path adds the second one. From 216 to 324, the start angle is -126 and the sweep -108.
    path.arcTo(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), 90 - from, -(to - from));
    path.closeSubpath();
    return path;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

void fillBaseLine(QPainter& p, QSizeF size) {
    // The strip runs from 5 to 3 above the bottom edge, so it straddles the foot of the columns
    // and of the area, which both end 4 above it.
    p.fillRect(QRectF(0, size.height() - 5, size.width(), 2), withAlpha(Qt::white, 0.5));
}

} // namespace

KindIcon::KindIcon(ChartKind kind, QWidget* parent) : QWidget(parent), kind_(kind), colors_(defaultColors()) {
    // The widget paints no background of its own, so what lies behind it shows between the
    // figures.
    setAttribute(Qt::WA_TranslucentBackground);
}

QColor KindIcon::tileColor() {
    return QColor(0x0F, 0x2E, 0x33);
}

std::array<QColor, 4> KindIcon::defaultColors() {
    // The order matters to draw(): the first colour also serves the line and its dots, the second
    // the area's fill, and the fourth appears only in bars and columns.
    return {QColor(0xFF, 0xFF, 0xFF), QColor(0xEF, 0x8A, 0x6B), QColor(0x3B, 0xA9, 0x9C),
            QColor(0x1E, 0x6F, 0x6A)};
}

KindIcon::Circle KindIcon::circle(QSizeF size) {
    Circle c;
    c.centre = QPointF(size.width() / 2, size.height() / 2);
    // The shorter side decides, so the circle fits either orientation: at 180 by 104 the radius is
    // 47.84 and the hole's about 26.3.
    c.radius = 0.46 * std::min(size.width(), size.height());
    c.holeRadius = 0.55 * c.radius;
    // The boundaries of shares of 60, 30 and 10 %: 216, 108 and 36 degrees. The wedges in draw()
    // repeat these angles, so change both together.
    const double angles[3] = {0, 216, 324};
    // The ends reach 2 past the rim so that the separators cut fully through the curved edge.
    for (int i = 0; i < 3; ++i) c.separatorEnds[i] = onCircle(c.centre, c.radius + 2, angles[i]);
    return c;
}

std::array<QRectF, 4> KindIcon::bars(QSizeF size) {
    const double slot = size.height() / 4;
    const double thickness = 0.64 * slot;
    const double length = size.width() - 12;
    const double fractions[4] = {1.00, 0.78, 0.55, 0.32};
    std::array<QRectF, 4> r;
    // The gaps of 0.18 above and below and the thickness of 0.64 fill one slot. At a height of 104
    // a slot is 26 and a bar 16.64 thick.
    for (int i = 0; i < 4; ++i) r[i] = QRectF(6, i * slot + 0.18 * slot, length * fractions[i], thickness);
    return r;
}

std::array<QRectF, 4> KindIcon::columns(QSizeF size) {
    const double slot = size.width() / 4;
    const double width = 0.68 * slot;
    const double base = size.height() - 4;
    const double full = size.height() - 8;
    const double fractions[4] = {0.45, 0.70, 0.55, 1.00};
    std::array<QRectF, 4> r;
    for (int i = 0; i < 4; ++i) {
        const double height = fractions[i] * full;
        // Columns grow upwards from a common foot, so the top is the foot minus the height. At 180
        // by 104 the foot is at 100 and the full column, 96 high, starts at 4; the side gaps of
        // 0.16 centre each one in its slot of 45.
        r[i] = QRectF(i * slot + 0.16 * slot, base - height, width, height);
    }
    return r;
}

std::array<QPointF, 5> KindIcon::linePoints(QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    const double levels[5] = {0.35, 0.60, 0.45, 0.80, 1.00};
    std::array<QPointF, 5> p;
    // The insets leave room for the pen and for dots of radius 4.5 at the ends. At 180 by 104 x
    // goes from 10 to 170 in steps of 40, and y from about 67.9 for level 0.35 up to 12 for level
    // 1.
    for (int i = 0; i < 5; ++i) p[i] = QPointF(10 + i * 0.25 * (w - 20), (h - 6) - levels[i] * (h - 18));
    return p;
}

void KindIcon::draw(QPainter& p, ChartKind kind, const std::array<QColor, 4>& colors, QSizeF size) {
    // Pen, brush and render hint are changed below; the restore at the end gives the caller's
    // painter back as it came.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (kind) {
    case ChartKind::pie:
    case ChartKind::donut: {
        const Circle c = circle(size);
        p.setBrush(colors[0]);
        p.drawPath(wedge(c.centre, c.radius, 0, 216));
        p.setBrush(colors[1]);
        p.drawPath(wedge(c.centre, c.radius, 216, 324));
        p.setBrush(colors[2]);
        p.drawPath(wedge(c.centre, c.radius, 324, 360));
        // Separators are painted over the finished wedges in the tile's colour, so they pass for
        // gaps only on a background of that colour.
        QPen separator(tileColor(), 3);
        separator.setCapStyle(Qt::FlatCap);
        p.setPen(separator);
        for (const QPointF& end : c.separatorEnds) p.drawLine(c.centre, end);
        if (kind == ChartKind::donut) {
            p.setPen(Qt::NoPen);
            p.setBrush(tileColor());
            // Drawn last, so that the hole also covers the inner parts of the separators, which
            // start at the centre.
            p.drawEllipse(c.centre, c.holeRadius, c.holeRadius);
        }
        break;
    }
    case ChartKind::bar: {
        const auto r = bars(size);
        for (int i = 0; i < 4; ++i) {
            p.setBrush(colors[i]);
            p.drawRoundedRect(r[i], 3, 3);
        }
        // The axis fills x from 4 to 6 and so touches the bars, which start at 6.
        p.fillRect(QRectF(4, 0, 2, size.height()), withAlpha(Qt::white, 0.5));
        break;
    }
    case ChartKind::column: {
        const auto r = columns(size);
        for (int i = 0; i < 4; ++i) {
            p.setBrush(colors[i]);
            p.drawRoundedRect(r[i], 3, 3);
        }
        fillBaseLine(p, size);
        break;
    }
    case ChartKind::line:
    case ChartKind::area: {
        const auto pts = linePoints(size);
        if (kind == ChartKind::area) {
            QPolygonF area(QList<QPointF>(pts.begin(), pts.end()));
            // The two foot points go right first, then left, continuing the line's direction; the
            // other way round the outline would cross itself.
            area << QPointF(pts[4].x(), size.height() - 4) << QPointF(pts[0].x(), size.height() - 4);
            p.setBrush(withAlpha(colors[1], 0.45));
            p.drawPolygon(area);
        }
        QPen line(colors[0], 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        line.setMiterLimit(10);
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(pts.data(), int(pts.size()));
        if (kind == ChartKind::line) {
            p.setPen(Qt::NoPen);
            p.setBrush(colors[0]);
            for (const QPointF& pt : pts) p.drawEllipse(pt, 4.5, 4.5);
        }
        // Comes after the area so that the translucent strip lies over its lower edge.
        fillBaseLine(p, size);
        break;
    }
    }
    p.restore();
}

void KindIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(p, kind_, colors_, QSizeF(size()));
}

} // namespace kelvaron

// KindIcon: the small drawn figure of a chart kind on the start page's cards (a pie, a ring, bars,
// columns, a line, an area), and the geometry it is drawn from.
#pragma once

#include "model/chart_config.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <array>

class QPainter;

namespace kelvaron {

class KindIcon : public QWidget {
    Q_OBJECT
public:
    explicit KindIcon(ChartKind kind, QWidget* parent = nullptr);

    ChartKind kind() const { return kind_; }
    // The four figure colours, the same for every kind.
    const std::array<QColor, 4>& colors() const { return colors_; }

    // The background of the icon tile, the pie's separator lines and the donut's hole.
    static QColor tileColor();
    static std::array<QColor, 4> defaultColors();

    // Geometry of the figures on a canvas of `size` (points, origin top left, y down).
    struct Circle {
        QPointF centre;
        double radius = 0;
        double holeRadius = 0;
        // Outer ends of the three separator lines (at 0°, 216° and 324° from 12 o'clock).
        std::array<QPointF, 3> separatorEnds;
    };
    static Circle circle(QSizeF size);
    static std::array<QRectF, 4> bars(QSizeF size);
    static std::array<QRectF, 4> columns(QSizeF size);
    static std::array<QPointF, 5> linePoints(QSizeF size);

    // Draws the figure of `kind` into `painter` on a transparent canvas of `size`.
    static void draw(QPainter& painter, ChartKind kind, const std::array<QColor, 4>& colors, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartKind kind_;
    std::array<QColor, 4> colors_;
};

} // namespace kelvaron

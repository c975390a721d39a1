// Path: a vector outline (lines and cubic Béziers) as a plain value. Glyph outlines, chart shapes
// and the canvas all use it, so layouts and tests can measure shapes without any drawing context.
#pragma once

#include "render/geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvaron {

class Path {
public:
    enum class Verb : std::uint8_t { move, line, cubic, close };

    void moveTo(Point p);
    void lineTo(Point p);
    void quadTo(Point control, Point end);
    void cubicTo(Point c1, Point c2, Point end);
    void close();

    void addRect(const Rect& r);
    // A rectangle with corners of radius r (clamped to half the shorter side).
    void addRoundedRect(const Rect& rect, double radius);
    void addEllipse(const Rect& r);
    // A circular arc from angle a0 to a1 in radians (0 = +x axis, growing angles turn clockwise on
    // the y-down canvas, as cairo_arc). `negative` sweeps the other way (as cairo_arc_negative).
    // Starts with a line from the current point to the arc's start, or a move when the path is empty.
    void addArc(Point center, double radius, double a0, double a1, bool negative = false);
    // A line from the current point towards tangent1End, then an arc of the radius tangent to the
    // lines (current point → tangent1End) and (tangent1End → tangent2End); ends on the second line.
    void addArcToPoint(Point tangent1End, Point tangent2End, double radius);
    // Appends every subpath of `other`, transformed.
    void append(const Path& other, const Affine& transform = {});

    Path transformed(const Affine& t) const;
    // Room for this many verbs and points in all, so that building a long path (a line of glyph
    // outlines) does not grow its storage step by step.
    void reserve(std::size_t verbCount, std::size_t pointCount) {
        verbs_.reserve(verbCount);
        points_.reserve(pointCount);
    }
    bool isEmpty() const { return verbs_.empty(); }
    bool hasCurrentPoint() const { return hasCurrent_; }
    Point currentPoint() const { return current_; }
    // The tight bounds of the outline (curve extrema, not control points); empty path → zero rect.
    Rect bounds() const;

    const std::vector<Verb>& verbs() const { return verbs_; }
    // Points in verb order: move and line take one, cubic three, close none.
    const std::vector<Point>& points() const { return points_; }

    bool operator==(const Path&) const = default;

private:
    std::vector<Verb> verbs_;
    std::vector<Point> points_;
    Point current_;
    Point subpathStart_;
    bool hasCurrent_ = false;
};

} // namespace kelvaron

// Path construction (arcs as cubic Béziers, tangent arcs) and tight bounds.
#include "render/path.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvaron {

namespace {

// Records a path as two parallel lists, verbs and points: a move or line takes one point, a cubic
// three, a close none, and readers walk both in step. Quadratic curves, ellipses, arcs and rounded
// corners are all reduced to these verbs. The current point and the subpath's start carry over
// from call to call, so a shape continues where the last call ended, and a segment added before
// any move opens a subpath itself. Bounds come from the finished lists, by solving for the
// extremes of each cubic.
constexpr double kPi = 3.14159265358979323846;

// Extremes of one cubic coordinate over t in (0, 1), where the derivative vanishes.
void cubicExtrema(double p0, double p1, double p2, double p3, double out[2], int& count) {
    count = 0;
    // The derivative divided by 3 is a·t² + b·t + c. For the coordinates 0, 1, 1, 0 this gives a =
    // 0, b = -2, c = 1, so the linear case below finds t = 0.5.
    double a = -p0 + 3 * p1 - 3 * p2 + p3;
    double b = 2 * (p0 - 2 * p1 + p2);
    double c = p1 - p0;
    auto add = [&](double t) {
        // The end points are left out because the caller includes them itself. At most two roots
        // arrive here, which is all that out can hold.
        if (t > 0 && t < 1) out[count++] = t;
    };
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) add(-c / b);
        return;
    }
    double disc = b * b - 4 * a * c;
    // Without a real root the coordinate runs monotonically, so its extremes are the end points.
    if (disc < 0) return;
    double s = std::sqrt(disc);
    add((-b + s) / (2 * a));
    add((-b - s) / (2 * a));
}

double cubicAt(double p0, double p1, double p2, double p3, double t) {
    double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

} // namespace

void Path::moveTo(Point p) {
    verbs_.push_back(Verb::move);
    points_.push_back(p);
    current_ = subpathStart_ = p;
    hasCurrent_ = true;
}

void Path::lineTo(Point p) {
    // With no current point there is nothing to draw from: the first point only starts the
    // subpath.
    if (!hasCurrent_) {
        moveTo(p);
        return;
    }
    verbs_.push_back(Verb::line);
    points_.push_back(p);
    current_ = p;
}

void Path::quadTo(Point q, Point end) {
    if (!hasCurrent_) moveTo(q);
    Point p0 = current_;
    // Raises the quadratic to an equal cubic: each control point lies two thirds of the way from
    // its end point to q. With 0, 3, 6 on one axis they become 2 and 4.
    cubicTo({p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)},
            {end.x + 2.0 / 3.0 * (q.x - end.x), end.y + 2.0 / 3.0 * (q.y - end.y)}, end);
}

void Path::cubicTo(Point c1, Point c2, Point end) {
    if (!hasCurrent_) moveTo(c1);
    verbs_.push_back(Verb::cubic);
    points_.push_back(c1);
    points_.push_back(c2);
    points_.push_back(end);
    current_ = end;
}

void Path::close() {
    if (!hasCurrent_) return;
    verbs_.push_back(Verb::close);
    // The current point stays valid after closing, so a following segment continues from the
    // subpath's start without a new move.
    current_ = subpathStart_;
}

void Path::addRect(const Rect& r) {
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    close();
}

void Path::addRoundedRect(const Rect& r, double radius) {
    // At most half the shorter side, so that opposite corners cannot overlap: a 100 × 40 rectangle
    // asked for radius 30 gets 20.
    double rad = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    if (rad <= 0) {
        addRect(r);
        return;
    }
    moveTo({r.minX() + rad, r.minY()});
    lineTo({r.maxX() - rad, r.minY()});
    addArc({r.maxX() - rad, r.minY() + rad}, rad, -kPi / 2, 0);
    lineTo({r.maxX(), r.maxY() - rad});
    addArc({r.maxX() - rad, r.maxY() - rad}, rad, 0, kPi / 2);
    lineTo({r.minX() + rad, r.maxY()});
    addArc({r.minX() + rad, r.maxY() - rad}, rad, kPi / 2, kPi);
    lineTo({r.minX(), r.minY() + rad});
    addArc({r.minX() + rad, r.minY() + rad}, rad, kPi, 1.5 * kPi);
    close();
}

void Path::addEllipse(const Rect& r) {
    // Four quarter arcs with the standard Bézier constant.
    constexpr double k = 0.5522847498307936;
    double cx = r.midX(), cy = r.midY(), rx = r.width / 2, ry = r.height / 2;
    moveTo({cx + rx, cy});
    cubicTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    cubicTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    cubicTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    cubicTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    close();
}

// The end angle is shifted by whole turns until it lies in the asked direction from a0. Equal
// angles stay equal and give an arc of no length.
void Path::addArc(Point c, double radius, double a0, double a1, bool negative) {
    if (!negative) {
        while (a1 < a0) a1 += 2 * kPi;
    } else {
        while (a1 > a0) a1 -= 2 * kPi;
    }
    Point start{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0)};
    // Joins the arc to what is already drawn, which addRoundedRect and addArcToPoint rely on.
    if (hasCurrent_)
        lineTo(start);
    else
        moveTo(start);
    double sweep = a1 - a0;
    // One cubic covers at most a quarter turn, which keeps the error small. The 1e-9 stops
    // rounding from adding a piece: a sweep of π gives 2, not 3.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
    double step = sweep / pieces;
    // Handle length for a unit circle, about 0.5523 for a quarter turn. It takes the sign of step,
    // so the handles also point the right way on a negative arc.
    double h = 4.0 / 3.0 * std::tan(step / 4);
    double a = a0;
    for (int i = 0; i < pieces; ++i) {
        double b = a + step;
        double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        cubicTo({c.x + radius * (ca - h * sa), c.y + radius * (sa + h * ca)},
                {c.x + radius * (cb + h * sb), c.y + radius * (sb - h * cb)},
                {c.x + radius * cb, c.y + radius * sb});
        a = b;
    }
}

void Path::addArcToPoint(Point t1, Point t2, double radius) {
    if (!hasCurrent_) {
        moveTo(t1);
        return;
    }
    Point p0 = current_;
    double v1x = p0.x - t1.x, v1y = p0.y - t1.y;
    double v2x = t2.x - t1.x, v2y = t2.y - t1.y;
    double l1 = std::hypot(v1x, v1y), l2 = std::hypot(v2x, v2y);
    double cross = v1x * v2y - v1y * v2x;
    // No corner to round when the radius or a leg vanishes or the legs are parallel. The cross
    // product is compared with l1 · l2, so the test depends on the angle and not on the legs'
    // lengths.
    if (radius <= 0 || l1 < 1e-12 || l2 < 1e-12 || std::abs(cross) < 1e-12 * l1 * l2) {
        lineTo(t1);
        return;
    }
    v1x /= l1, v1y /= l1, v2x /= l2, v2y /= l2;
    double cosTheta = std::clamp(v1x * v2x + v1y * v2y, -1.0, 1.0);
    double theta = std::acos(cosTheta); // angle between the two legs at t1
    // Distance from t1 to both tangent points. For a right angle and radius 10 it is 10, and the
    // centre lies about 14.14 from t1.
    double dist = radius / std::tan(theta / 2);
    Point s{t1.x + v1x * dist, t1.y + v1y * dist};
    Point e{t1.x + v2x * dist, t1.y + v2y * dist};
    // The centre lies on the bisector, radius / sin(theta / 2) away from t1.
    double bx = v1x + v2x, by = v1y + v2y;
    double bl = std::hypot(bx, by);
    double cd = radius / std::sin(theta / 2);
    Point c{t1.x + bx / bl * cd, t1.y + by / bl * cd};
    double a0 = std::atan2(s.y - c.y, s.x - c.x);
    double a1 = std::atan2(e.y - c.y, e.x - c.x);
    // Turning from leg 1 to leg 2: the arc goes the short way round.
    double sweep = a1 - a0;
    while (sweep > kPi) sweep -= 2 * kPi;
    while (sweep < -kPi) sweep += 2 * kPi;
    // The direction flag matches the sweep's sign, so addArc leaves the end angle as it is. Its
    // opening line also draws the straight part from p0 to the tangent point.
    addArc(c, radius, a0, a0 + sweep, sweep < 0);
}

void Path::append(const Path& other, const Affine& t) {
    if (other.verbs_.empty()) return;
    if (other.verbs_.front() == Verb::move) {
        // Every path built through this interface starts with a move, so its verbs can be copied as
        // they are and only its points transformed: the same result as replaying them, much faster
        // for the many glyph outlines of a line of text.
        verbs_.insert(verbs_.end(), other.verbs_.begin(), other.verbs_.end());
        points_.reserve(points_.size() + other.points_.size());
        for (Point p : other.points_) points_.push_back(t.apply(p));
        // The copied verbs bypass moveTo and lineTo, so the state they would have left is set
        // here; later segments and close depend on it.
        current_ = t.apply(other.current_);
        subpathStart_ = t.apply(other.subpathStart_);
        hasCurrent_ = true;
        return;
    }
    size_t pi = 0;
    for (Verb v : other.verbs_) {
        switch (v) {
        case Verb::move:
            moveTo(t.apply(other.points_[pi++]));
            break;
        case Verb::line:
            lineTo(t.apply(other.points_[pi++]));
            break;
        case Verb::cubic: {
            Point a = t.apply(other.points_[pi]), b = t.apply(other.points_[pi + 1]),
                  c = t.apply(other.points_[pi + 2]);
            pi += 3;
            cubicTo(a, b, c);
            break;
        }
        case Verb::close:
            close();
            break;
        }
    }
}

Path Path::transformed(const Affine& t) const {
    Path p;
    p.append(*this, t);
    return p;
}

Rect Path::bounds() const {
    // Without this check the infinities below would reach the result.
    if (points_.empty()) return {};
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    auto include = [&](Point p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    };
    Point last;
    size_t pi = 0;
    for (Verb v : verbs_) {
        switch (v) {
        case Verb::move:
        case Verb::line:
            last = points_[pi++];
            include(last);
            break;
        case Verb::cubic: {
            Point c1 = points_[pi], c2 = points_[pi + 1], e = points_[pi + 2];
            pi += 3;
            include(e);
            double ts[2];
            int n;
            // Control points are not included, only points on the curve. With y values 0, 30, 30,
            // 0 the box reaches 22.5 at t = 0.5, not 30.
            cubicExtrema(last.x, c1.x, c2.x, e.x, ts, n);
            for (int i = 0; i < n; ++i)
                include({cubicAt(last.x, c1.x, c2.x, e.x, ts[i]), cubicAt(last.y, c1.y, c2.y, e.y, ts[i])});
            cubicExtrema(last.y, c1.y, c2.y, e.y, ts, n);
            for (int i = 0; i < n; ++i)
                include({cubicAt(last.x, c1.x, c2.x, e.x, ts[i]), cubicAt(last.y, c1.y, c2.y, e.y, ts[i])});
            last = e;
            break;
        }
        case Verb::close:
            break;
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace kelvaron

#pragma once
// Points, rectangles and 2D affine matrices in the runtime's conventions:
// a point (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty).
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace rt {

struct Point {
    double x = 0, y = 0;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(double px, double py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool intersects(const Rect& o) const {
        return !isEmpty() && !o.isEmpty() && o.x < right() && x < o.right() && o.y < bottom() && y < o.bottom();
    }
    // Union of two rectangles; an empty rectangle adds nothing.
    Rect united(const Rect& o) const {
        if (isEmpty() && width == 0 && height == 0) return o;
        if (o.isEmpty() && o.width == 0 && o.height == 0) return *this;
        double l = std::min(x, o.x), t = std::min(y, o.y);
        double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return {l, t, r - l, b - t};
    }
};

// Accumulates the bounding box of points.
struct BoundsBuilder {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
    void add(double px, double py) {
        minX = std::min(minX, px); minY = std::min(minY, py);
        maxX = std::max(maxX, px); maxY = std::max(maxY, py);
    }
    void add(const Rect& r) {
        if (r.width == 0 && r.height == 0 && r.x == 0 && r.y == 0) return;
        add(r.x, r.y); add(r.right(), r.bottom());
    }
    bool empty() const { return minX > maxX; }
    Rect rect() const { return empty() ? Rect{} : Rect{minX, minY, maxX - minX, maxY - minY}; }
};

struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Scale, then rotate (degrees), then translate: the transform of a display object.
    static Matrix compose(double x, double y, double sx, double sy, double rotationDeg) {
        double r = rotationDeg * M_PI / 180.0;
        double cs = std::cos(r), sn = std::sin(r);
        return {sx * cs, sx * sn, -sy * sn, sy * cs, x, y};
    }

    // this applied after `inner`: result(p) = this(inner(p)).
    Matrix operator*(const Matrix& inner) const {
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,
                a * inner.c + c * inner.d, b * inner.c + d * inner.d,
                a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
    Point apply(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
    Point apply(Point p) const { return apply(p.x, p.y); }
    double determinant() const { return a * d - b * c; }
    // A matrix that collapses the plane onto a line or a point (a scale of 0 on an axis), or
    // holds a value that is not finite, has no inverse.
    bool invertible() const {
        double det = determinant();
        return std::isfinite(det) && std::abs(det) > 1e-12 && std::isfinite(tx) && std::isfinite(ty);
    }
    // The inverse, or none for a matrix that has no inverse.
    std::optional<Matrix> inverse() const {
        if (!invertible()) return std::nullopt;
        double det = determinant();
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return Matrix{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // The inverse for drawing, where a matrix without one draws nothing: the all-zero matrix.
    // Code that maps points back (hit tests, pointer positions) uses inverse().
    Matrix inverted() const { return inverse().value_or(Matrix{0, 0, 0, 0, 0, 0}); }
    Rect apply(const Rect& r) const {
        BoundsBuilder bb;
        Point p1 = apply(r.x, r.y), p2 = apply(r.right(), r.y), p3 = apply(r.x, r.bottom()), p4 = apply(r.right(), r.bottom());
        bb.add(p1.x, p1.y); bb.add(p2.x, p2.y); bb.add(p3.x, p3.y); bb.add(p4.x, p4.y);
        return bb.rect();
    }
    // Length of the transformed unit vectors: the scale along each local axis.
    double scaleX() const { return std::sqrt(a * a + b * b); }
    double scaleY() const { return std::sqrt(c * c + d * d); }
};

}  // namespace rt

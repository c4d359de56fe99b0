// Points, sizes and rectangles in points (CGFloat is double on 64-bit).
#pragma once

#include <algorithm>

namespace CoreGraphics {

using CGFloat = double;

struct CGPoint {
    CGFloat x { 0 }, y { 0 };
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    CGFloat width { 0 }, height { 0 };
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    static CGRect make(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return { { x, y }, { width, height } }; }
    static CGRect zero() { return {}; }

    // The min and max edges accept a negative size: origin x 10 with width -4 gives minX 6 and
    // maxX 10.
    CGFloat minX() const { return std::min(origin.x, origin.x + size.width); }
    CGFloat minY() const { return std::min(origin.y, origin.y + size.height); }
    CGFloat maxX() const { return std::max(origin.x, origin.x + size.width); }
    CGFloat maxY() const { return std::max(origin.y, origin.y + size.height); }
    CGFloat midX() const { return origin.x + size.width / 2; }
    CGFloat midY() const { return origin.y + size.height / 2; }
    // These are the magnitudes of the size, so a flipped rectangle still has a positive width.
    CGFloat width() const { return size.width < 0 ? -size.width : size.width; }
    CGFloat height() const { return size.height < 0 ? -size.height : size.height; }
    // Only a zero side counts as empty; a negative side does not.
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    // Half-open: points on the max edges fall outside, so two rectangles that share an edge never
    // both contain a point.
    bool contains(CGPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // Works on the raw size: insetting a 30-wide rectangle by 10 leaves 10, and an inset beyond
    // half the size gives a negative size.
    CGRect insetBy(CGFloat dx, CGFloat dy) const { return make(origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy); }
    // Whether the two share some area (touching edges do not count).
    bool intersects(const CGRect& other) const
    {
        return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() && other.minY() < maxY();
    }

    bool operator==(const CGRect&) const = default;
};

} // namespace CoreGraphics

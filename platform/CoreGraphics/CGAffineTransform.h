// CGAffineTransform: a 2-D affine transform, held by value.
// x' = a·x + c·y + tx, y' = b·x + d·y + ty (the platform's layout).
#pragma once

#include "CoreGraphics/Geometry.h"

namespace CoreGraphics {

struct CGAffineTransform {
    CGFloat a { 1 }, b { 0 }, c { 0 }, d { 1 }, tx { 0 }, ty { 0 };

    static constexpr CGAffineTransform identity() { return {}; }
    static constexpr CGAffineTransform translation(CGFloat x, CGFloat y) { return { 1, 0, 0, 1, x, y }; }
    static constexpr CGAffineTransform scale(CGFloat sx, CGFloat sy) { return { sx, 0, 0, sy, 0, 0 }; }

    // this, then `next` (the platform's CGAffineTransformConcat(this, next)).
    constexpr CGAffineTransform concatenating(const CGAffineTransform& next) const
    {
        return { a * next.a + b * next.c, a * next.b + b * next.d,
                 c * next.a + d * next.c, c * next.b + d * next.d,
                 tx * next.a + ty * next.c + next.tx, tx * next.b + ty * next.d + next.ty };
    }
    constexpr CGPoint apply(CGPoint p) const { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    bool isIdentity() const { return *this == CGAffineTransform {}; }

    bool operator==(const CGAffineTransform&) const = default;
};

} // namespace CoreGraphics

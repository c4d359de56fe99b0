// UIKit's geometry values on top of CoreGraphics' points, sizes and rects.
#pragma once

#include "CoreGraphics/Geometry.h"

namespace UIKit {

using CoreGraphics::CGFloat;
using CoreGraphics::CGPoint;
using CoreGraphics::CGRect;
using CoreGraphics::CGSize;

struct UIEdgeInsets {
    CGFloat top { 0 }, left { 0 }, bottom { 0 }, right { 0 };

    static constexpr UIEdgeInsets zero() { return {}; }
    bool operator==(const UIEdgeInsets&) const = default;
};

// The rect with the insets taken off each edge.
inline CGRect UIEdgeInsetsInsetRect(CGRect rect, UIEdgeInsets insets)
{
    return CGRect::make(rect.origin.x + insets.left, rect.origin.y + insets.top,
        rect.size.width - insets.left - insets.right, rect.size.height - insets.top - insets.bottom);
}

} // namespace UIKit

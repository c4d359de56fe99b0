// CGColor: a colour as device RGB components with alpha, each 0...1, held by
// value. UIKit colours hand one of these to a drawing context.
#pragma once

#include "CoreGraphics/Geometry.h"

namespace CoreGraphics {

struct CGColor {
    CGFloat red { 0 }, green { 0 }, blue { 0 }, alpha { 1 };
    bool operator==(const CGColor&) const = default;
};

} // namespace CoreGraphics

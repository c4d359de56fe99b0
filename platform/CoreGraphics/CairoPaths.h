// Path shapes that layers and views draw with directly on a cairo context.
#pragma once

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/Geometry.h"

#include <cairo.h>

namespace CoreGraphics {

// The corners a rounded rectangle rounds, as bits (the same values as
// QuartzCore's CACornerMask): top left, top right, bottom left, bottom right.
inline constexpr unsigned allCorners = 15;

// Adds a rectangle with `corners` rounded by `radius` (capped at half the
// shorter side) as a new closed sub-path; a plain rectangle when radius <= 0.
void addRoundedRectPath(cairo_t*, CGRect, CGFloat radius, unsigned corners = allCorners);

// The shadow a layer casts under its background's shape: that rounded
// rectangle moved by `offset`, filled in `color` at `opacity` times its alpha,
// hard-edged (no blur).
void fillRoundedRectShadow(cairo_t*, CGRect, CGFloat radius, unsigned corners, CGColor color, double opacity, CGSize offset);

} // namespace CoreGraphics

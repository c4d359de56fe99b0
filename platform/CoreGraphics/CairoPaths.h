// Path shapes that layers and views draw with directly on a cairo context.
#pragma once

#include "CoreGraphics/Geometry.h"

#include <cairo.h>

namespace CoreGraphics {

// Adds a rectangle with corners rounded by `radius` (capped at half the
// shorter side) as a new closed sub-path; a plain rectangle when radius <= 0.
void addRoundedRectPath(cairo_t*, CGRect, CGFloat radius);

} // namespace CoreGraphics

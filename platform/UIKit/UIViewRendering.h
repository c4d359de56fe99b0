// Painting a view tree into a CoreGraphics context: what a view's layer
// does when it is rendered into a context (snapshots, screenshots, hosts).
//
// The view paints in its own coordinates with the context's current
// transform at its bounds' top-left: the layer's shadow (under the
// background's shape, hard-edged, outside any clip of its own), background
// colour (pattern colours tiled), then draw(), then the layers added to its
// layer, then its visible subviews at their frames, then the layer's border. Hidden views and views
// with alpha 0 paint nothing; alpha below 1 fades the whole subtree;
// clipsToBounds (or the layer's masksToBounds, with its corner radius)
// clips. Main thread only.
#pragma once

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/Geometry.h"

#include <optional>

namespace UIKit {

class UIView;

void renderInContext(const UIView&, CoreGraphics::CGContext&);

// Where the view's layer casts its shadow, in the view's bounds coordinates:
// its bounds moved by the shadow offset; none without a shadow colour, an
// opacity or a background to cast it.
std::optional<CoreGraphics::CGRect> shadowRect(const UIView&);

} // namespace UIKit

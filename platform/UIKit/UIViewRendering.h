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

namespace UIKit {

class UIView;

void renderInContext(const UIView&, CoreGraphics::CGContext&);

} // namespace UIKit

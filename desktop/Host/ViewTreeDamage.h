// ViewTreeDamage: which parts of a window changed since it was last drawn.
//
// The desktop host draws only what changed. Views mark their own content
// (setNeedsDisplay), and layers whose content changes by itself (a video
// layer's new frame) count it up (CALayer::contentsSerial); everything else
// that shows on screen (a frame, the stacking order, hiding, alpha, colours,
// layer borders, what a label or a button says) is compared with what the
// previous walk saw. collect() walks
// the visible tree once and answers the areas, in window points, to paint
// again: the old and the new place of a view that moved, the place of a view
// that changed, appeared or went away. It clears the views' needsDisplay
// marks as it goes.
//
// A walk costs one visit per visible view (collection and table views keep
// only their visible cells as subviews). It never changes the tree, never
// runs layout and never calls into the app beyond the views' read-only
// automationProperties(). Main thread only.
#pragma once

#include "UIKit/UIGeometry.h"
#include "Foundation/Value.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace UIKit {
class UIResponder;
class UIView;
}

namespace Desktop {

class ViewTreeDamage {
public:
    // The areas that changed since the previous call (all of `root`'s bounds
    // on the first call and after invalidateAll()).
    // `visitor`, when given, sees every visible view with its area.
    using Visitor = std::function<void(UIKit::UIView&, const UIKit::CGRect& area)>;
    std::vector<UIKit::CGRect> collect(UIKit::UIView& root, const Visitor& visitor = {});
    void invalidateAll() { m_everything = true; }
    // Views visited by the last walk.
    std::size_t visitedViews() const { return m_current.size(); }

private:
    struct Seen {
        UIKit::CGRect area;        // painted, in window points (a shadow too), clipped by clipping ancestors
        Foundation::Value look;    // everything else that shows
        // The view itself: an entry whose view has died belongs to no later
        // view given its address.
        std::weak_ptr<const UIKit::UIResponder> view;
    };
    void visit(UIKit::UIView&, UIKit::CGPoint origin, UIKit::CGRect clip, double alpha, std::size_t order,
        std::vector<UIKit::CGRect>& damage, const Visitor&);

    std::unordered_map<const UIKit::UIView*, Seen> m_previous;
    std::unordered_map<const UIKit::UIView*, Seen> m_current;
    bool m_everything { true };
};

} // namespace Desktop

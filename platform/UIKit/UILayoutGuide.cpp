/*
 * Builds guides that hold their view weakly, and computes each guide's rectangle on demand from
 * that view's current bounds and safe-area insets.
 */
#include "UIKit/UILayoutGuide.h"

#include "UIKit/UIView.h"

namespace UIKit {

std::shared_ptr<UILayoutGuide> UILayoutGuide::create(const std::shared_ptr<UIView>& owningView, std::string identifier)
{
    std::shared_ptr<UILayoutGuide> guide(new UILayoutGuide);
    guide->m_owningView = owningView;
    guide->m_identifier = std::move(identifier);
    return guide;
}

CGRect UILayoutGuide::layoutFrame() const
{
    auto view = owningView();
    // A guide whose view is gone reports a zero rect.
    if (!view)
        return CGRect::zero();
    // The safe-area guide is the only kind made here.
    return UIEdgeInsetsInsetRect(view->bounds(), view->safeAreaInsets());
}

} // namespace UIKit

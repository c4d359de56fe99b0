/*
 * Loads a nib with the view as its owner and pins each top-level view it yields to the owner's
 * four edges.
 */
#include "Shell/ViewCode.h"

namespace Quillscope {

using UIKit::NSLayoutAttribute;
using UIKit::NSLayoutConstraint;

void loadNibContent(UIKit::UIView& owner)
{
    // The run-time class's nib: a subclass loads the nib named after itself.
    loadNibContent(owner, *UIKit::UINib::create(owner.className()));
}

void loadNibContent(UIKit::UIView& owner, const UIKit::UINib& nib)
{
    // The owner must already be held by a shared_ptr, because the nib takes it as a shared owner
    // reference.
    auto self = std::static_pointer_cast<UIKit::UIView>(owner.shared_from_this());
    for (auto& object : nib.instantiate(UIKit::AnyObject(self))) {
        auto view = object.as<UIKit::UIView>();
        if (!view)
            continue;
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        owner.addSubview(view);
        std::vector<std::shared_ptr<NSLayoutConstraint>> edges;
        // Leading and trailing anchors with constant 0, so the content fills the owner and follows
        // right-to-left layouts.
        for (auto attribute : { NSLayoutAttribute::top, NSLayoutAttribute::leading, NSLayoutAttribute::bottom, NSLayoutAttribute::trailing })
            edges.push_back(NSLayoutConstraint::create(view, attribute, UIKit::NSLayoutRelation::equal, self, attribute, 1, 0));
        NSLayoutConstraint::activate(edges);
    }
}

} // namespace Quillscope

// Making a cell or reusable view from what a list view (collection or table)
// has registered for a reuse identifier: a nib with exactly one top-level
// object of the view's class, or a class factory. Main thread only.
#pragma once

#include "Foundation/Check.h"
#include "UIKit/UINib.h"

#include <memory>
#include <string>

namespace UIKit {

// `viewClass` names View in the nib error; `owner` and `noun` ("cell",
// "view") word the error for a factory that made nothing.
template<typename View, typename Factory>
std::shared_ptr<View> makeRegisteredView(const std::shared_ptr<UINib>& nib, const Factory& factory, CoreGraphics::CGRect frame,
    const std::string& reuseIdentifier, const std::string& viewClass, const std::string& owner, const std::string& noun)
{
    std::shared_ptr<View> view;
    if (nib) {
        auto objects = nib->instantiate();
        if (objects.size() == 1)
            view = objects.front().template as<View>();
        if (!view)
            Foundation::fatalError("invalid nib registered for identifier (" + reuseIdentifier
                                   + ") - nib must contain exactly one top level object which must be a " + viewClass
                                   + " instance");
    } else {
        view = factory(frame);
        QS_CHECK(view != nullptr, owner + ": the " + noun + " class registered for " + reuseIdentifier + " made no " + noun);
    }
    view->setReuseIdentifier(reuseIdentifier);
    return view;
}

} // namespace UIKit

/*
 * Creates a plain reusable view on the main thread, through the protected constructor, inside a
 * shared_ptr.
 */
#include "UIKit/UICollectionReusableView.h"

#include "UIKit/MainThread.h"

namespace UIKit {

std::shared_ptr<UICollectionReusableView> UICollectionReusableView::create(CGRect frame)
{
    requireMainThread("UICollectionReusableView.init");
    return std::shared_ptr<UICollectionReusableView>(new UICollectionReusableView(frame));
}

} // namespace UIKit

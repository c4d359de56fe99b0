// UIView.asImage: a snapshot of a view (and its subviews) as an image of the
// view's bounds size at the main screen's scale. Main thread only.
#pragma once

#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

#include <memory>

namespace Quillscope {

std::shared_ptr<UIKit::UIImage> asImage(const UIKit::UIView& view);

} // namespace Quillscope

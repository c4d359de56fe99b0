// A view drawn off screen into an image of its bounds, at the main screen's scale.
#pragma once

#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewRendering.h"

#include <memory>

namespace QuillTesting {

inline std::shared_ptr<UIKit::UIImage> snapshot(UIKit::UIView& view)
{
    auto renderer = UIKit::UIGraphicsImageRenderer::create(view.bounds().size);
    return renderer->image([&](UIKit::UIGraphicsImageRendererContext& context) { UIKit::renderInContext(view, context.cgContext()); });
}

} // namespace QuillTesting

/*
 * Draws the view's layer tree into a renderer sized to the view's bounds and returns what was
 * drawn as an image.
 */
#include "PiP/UIViewAsImage.h"

#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UIViewRendering.h"

namespace Quillscope {

std::shared_ptr<UIKit::UIImage> asImage(const UIKit::UIView& view)
{
    auto renderer = UIKit::UIGraphicsImageRenderer::create(view.bounds().size);
    return renderer->image([&view](UIKit::UIGraphicsImageRendererContext& context) { UIKit::renderInContext(view, context.cgContext()); });
}

} // namespace Quillscope

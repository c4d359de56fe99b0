/*
 * Builds a fresh bitmap for each image() call, scaled so one unit is one point, makes it the UIKit
 * current context while the actions draw, then pops it and wraps the pixels in an image at the
 * format's scale; the PNG and JPEG variants encode that image.
 */
#include "UIKit/UIGraphicsImageRenderer.h"

#include "UIKit/MainThread.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"

#include <cmath>

namespace UIKit {

UIGraphicsImageRendererFormat UIGraphicsImageRendererFormat::defaultFormat()
{
    requireMainThread("UIGraphicsImageRendererFormat::defaultFormat");
    return { UIScreen::main().scale(), CoreGraphics::Opaque::No };
}

std::shared_ptr<UIImage> UIGraphicsImageRendererContext::currentImage() const
{
    auto bitmap = m_context.makeImage();
    // An empty image, not null, when no bitmap can be made.
    return bitmap ? UIImage::create(std::move(bitmap), m_scale) : UIImage::create();
}

std::shared_ptr<UIGraphicsImageRenderer> UIGraphicsImageRenderer::create(CGSize size)
{
    return create(size, UIGraphicsImageRendererFormat::defaultFormat());
}

std::shared_ptr<UIGraphicsImageRenderer> UIGraphicsImageRenderer::create(CGSize size, UIGraphicsImageRendererFormat format)
{
    // A zero, negative or NaN scale falls back to 1, since NaN fails the > test.
    if (!(format.scale > 0))
        format.scale = 1;
    return std::shared_ptr<UIGraphicsImageRenderer>(new UIGraphicsImageRenderer(size, format));
}

std::shared_ptr<UIImage> UIGraphicsImageRenderer::image(const Actions& actions)
{
    double width = std::ceil(m_size.width * m_format.scale - 1e-9);
    double height = std::ceil(m_size.height * m_format.scale - 1e-9);
    // Sizes outside 1...32767 pixels a side give an empty image rather than null, so pngData and
    // jpegData always have an image to dereference.
    if (!(width >= 1 && height >= 1 && width <= 32767 && height <= 32767))
        return UIImage::create();
    auto context = CoreGraphics::CGContext::createBitmap(std::size_t(width), std::size_t(height), m_format.opaque);
    if (!context)
        return UIImage::create();
    context->scaleBy(m_format.scale, m_format.scale);
    UIGraphicsImageRendererContext rendererContext(*context, CGRect { {}, m_size }, m_format.scale);
    // Pushed so UIKit calls made without a context, such as UIImage::drawInRect(rect) or
    // UIRectFill, draw here too.
    UIGraphicsPushContext(*context);
    if (actions)
        actions(rendererContext);
    UIGraphicsPopContext();
    auto bitmap = context->takeImage();
    return bitmap ? UIImage::create(std::move(bitmap), m_format.scale) : UIImage::create();
}

std::optional<Foundation::Data> UIGraphicsImageRenderer::pngData(const Actions& actions)
{
    auto picture = image(actions);
    return UIImagePNGRepresentation(*picture);
}

std::optional<Foundation::Data> UIGraphicsImageRenderer::jpegData(CGFloat compressionQuality, const Actions& actions)
{
    auto picture = image(actions);
    return UIImageJPEGRepresentation(*picture, compressionQuality);
}

} // namespace UIKit

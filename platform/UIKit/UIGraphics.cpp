/*
 * Keeps a per-thread stack of contexts whose top is the current context; Begin and End push and
 * pop owned bitmap entries, Push and Pop push and pop borrowed ones, and each pop removes only an
 * entry of its own kind, so End never pops a pushed context.
 */
#include "UIKit/UIGraphics.h"
#include "UIKit/UIColor.h"

#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"

#include <cmath>
#include <vector>

namespace UIKit {

namespace {

// The scale that "0" stands for.
CGFloat mainScreenScale()
{
    return UIScreen::main().scale();
}

// `context` points into `owned` for image contexts or at the caller's context for pushed ones, and
// stays null when no bitmap could be made.
struct Entry {
    std::shared_ptr<CoreGraphics::CGContext> owned; // image contexts (null when none could be made)
    CoreGraphics::CGContext* context { nullptr };
    CGFloat scale { 1 };
    bool isImageContext { false };
};

std::vector<Entry>& stack()
{
    thread_local std::vector<Entry> entries;
    return entries;
}

} // namespace

void UIGraphicsBeginImageContextWithOptions(CGSize size, CoreGraphics::Opaque opaque, CGFloat scale)
{
    if (scale <= 0)
        scale = mainScreenScale();
    Entry entry;
    entry.scale = scale;
    entry.isImageContext = true;
    // Subtracting a hair before rounding up keeps float noise from adding a pixel:
    // 33.333333333333336 points at scale 3 is 100.00000000000001, which gives 100, not 101.
    double width = std::ceil(size.width * scale - 1e-9);
    double height = std::ceil(size.height * scale - 1e-9);
    if (std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1 && width <= 1e6 && height <= 1e6) {
        entry.owned = CoreGraphics::CGContext::createBitmap(std::size_t(width), std::size_t(height), opaque);
        if (entry.owned) {
            entry.owned->scaleBy(scale, scale);
            entry.context = entry.owned.get();
        }
    }
    // Pushed even without a bitmap, so the matching End still has an entry to pop.
    stack().push_back(std::move(entry));
}

void UIGraphicsBeginImageContext(CGSize size)
{
    UIGraphicsBeginImageContextWithOptions(size, CoreGraphics::Opaque::No, 1);
}

CoreGraphics::CGContext* UIGraphicsGetCurrentContext()
{
    auto& entries = stack();
    return entries.empty() ? nullptr : entries.back().context;
}

void UIColor::setFill() const
{
    if (auto* context = UIGraphicsGetCurrentContext())
        context->setFillColor(cgColor());
}

void UIRectFill(CoreGraphics::CGRect rect)
{
    if (auto* context = UIGraphicsGetCurrentContext())
        context->fill(rect);
}

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext()
{
    auto& entries = stack();
    // A pushed context on top, or an image context with no bitmap, gives no image.
    if (entries.empty() || !entries.back().isImageContext || !entries.back().owned)
        return nullptr;
    auto bitmap = entries.back().owned->makeImage();
    if (!bitmap)
        return nullptr;
    return UIImage::create(std::move(bitmap), entries.back().scale);
}

void UIGraphicsEndImageContext()
{
    auto& entries = stack();
    if (!entries.empty() && entries.back().isImageContext)
        entries.pop_back();
}

void UIGraphicsPushContext(CoreGraphics::CGContext& context)
{
    stack().push_back(Entry { nullptr, &context, 1, false });
}

void UIGraphicsPopContext()
{
    auto& entries = stack();
    if (!entries.empty() && !entries.back().isImageContext)
        entries.pop_back();
}

} // namespace UIKit

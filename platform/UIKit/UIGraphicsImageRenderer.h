// UIGraphicsImageRenderer: draws pictures of a fixed point size at a scale
// (by default the main screen's) into new images.
//
// image(actions) opens a bitmap context, makes it current for UIKit drawing,
// runs the actions with it and returns the picture. A size with no pixels
// gives an empty image (no bitmap). A renderer may be reused; each call
// draws on a fresh, transparent (or, when opaque, black) bitmap. Main thread
// only when the default format is asked for (it reads the screen).
#pragma once

#include "CoreGraphics/CGContext.h"
#include "Foundation/Value.h"
#include "UIKit/UIGeometry.h"

#include <functional>
#include <memory>
#include <optional>

namespace UIKit {

class UIImage;

struct UIGraphicsImageRendererFormat {
    CGFloat scale { 1 };
    CoreGraphics::Opaque opaque { CoreGraphics::Opaque::No };

    // The main screen's scale, not opaque.
    static UIGraphicsImageRendererFormat defaultFormat();
};

class UIGraphicsImageRendererContext {
public:
    CoreGraphics::CGContext& cgContext() const { return m_context; }
    CGRect bounds() const { return m_bounds; }
    // The picture drawn so far.
    std::shared_ptr<UIImage> currentImage() const;
    // Fills with the context's fill colour.
    void fill(CGRect rect) { m_context.fill(rect); }

private:
    friend class UIGraphicsImageRenderer;
    UIGraphicsImageRendererContext(CoreGraphics::CGContext& context, CGRect bounds, CGFloat scale)
        : m_context(context), m_bounds(bounds), m_scale(scale) { }
    CoreGraphics::CGContext& m_context;
    CGRect m_bounds;
    CGFloat m_scale;
};

class UIGraphicsImageRenderer {
public:
    using Actions = std::function<void(UIGraphicsImageRendererContext&)>;

    static std::shared_ptr<UIGraphicsImageRenderer> create(CGSize size);
    static std::shared_ptr<UIGraphicsImageRenderer> create(CGSize size, UIGraphicsImageRendererFormat);

    CGSize size() const { return m_size; }
    const UIGraphicsImageRendererFormat& format() const { return m_format; }

    std::shared_ptr<UIImage> image(const Actions&);
    std::optional<Foundation::Data> pngData(const Actions&);
    std::optional<Foundation::Data> jpegData(CGFloat compressionQuality, const Actions&);

private:
    UIGraphicsImageRenderer(CGSize size, UIGraphicsImageRendererFormat format) : m_size(size), m_format(format) { }
    CGSize m_size;
    UIGraphicsImageRendererFormat m_format;
};

} // namespace UIKit

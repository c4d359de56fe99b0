// CGContext: a drawing destination over a bitmap, on cairo.
//
// A context draws into its own bitmap of a fixed pixel size. User space has
// its origin at the top left with y growing down, as UIKit's image contexts
// present it; image contexts scale user space so that one unit is one point.
// The graphics state (transform, fill colour, clip) is saved and restored as
// a stack.
//
// A context belongs to the thread that draws into it; it is not shared. It
// does not lay out text (UIKit's string drawing does, through cairo()).
#pragma once

#include "CoreGraphics/CGAffineTransform.h"
#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGImage.h"
#include "CoreGraphics/Geometry.h"

#include <memory>
#include <vector>

typedef struct _cairo cairo_t;

namespace CoreGraphics {

enum class CGInterpolationQuality { Default, None, Low, Medium, High };

class CGContext {
public:
    // A bitmap context of the given pixel size; nullptr when the bitmap cannot
    // be made (zero or oversized dimensions, no memory).
    static std::shared_ptr<CGContext> createBitmap(std::size_t pixelWidth, std::size_t pixelHeight, Opaque);

    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    std::size_t pixelWidth() const { return m_width; }
    std::size_t pixelHeight() const { return m_height; }
    bool isOpaque() const { return m_opaque == Opaque::Yes; }

    void saveGState();
    void restoreGState();
    void translateBy(CGFloat x, CGFloat y);
    void scaleBy(CGFloat sx, CGFloat sy);
    void concatenate(const CGAffineTransform&);
    CGAffineTransform currentTransform() const;
    void clip(CGRect);
    void setInterpolationQuality(CGInterpolationQuality quality) { m_interpolation = quality; }

    void setFillColor(CGColor color) { m_fill = color; }
    CGColor fillColor() const { return m_fill; }
    void fill(CGRect);
    // Makes the rectangle fully transparent.
    void clear(CGRect);

    // Draws the whole bitmap stretched over `rect` in user space, with its
    // first row at the top of the rectangle.
    void draw(const CGImage&, CGRect rect);

    // A copy of the pixels drawn so far; nullptr only when memory runs out.
    std::shared_ptr<CGImage> makeImage() const;
    // The bitmap itself, without a copy, for a context that is done: drawing
    // into the context afterwards is a programmer error.
    std::shared_ptr<CGImage> takeImage();

    // For platform drawing code (text, views): the cairo context, with the
    // user-space transform of this context applied.
    cairo_t* cairo() const { return m_cr; }

private:
    CGContext(std::shared_ptr<CGImage> target, Opaque);

    std::shared_ptr<CGImage> m_target;
    cairo_t* m_cr { nullptr };
    std::size_t m_width { 0 }, m_height { 0 };
    Opaque m_opaque { Opaque::No };
    CGColor m_fill { 0, 0, 0, 1 };
    std::vector<CGColor> m_savedFills;
    CGInterpolationQuality m_interpolation { CGInterpolationQuality::Default };
};

} // namespace CoreGraphics

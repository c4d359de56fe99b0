/*
 * Draws into a cairo image surface owned by a CGImage and hands the result out as a CGImage. The
 * fill colour is kept outside cairo and pushed and popped alongside cairo_save and cairo_restore,
 * because fill sets the cairo source only for the length of each call. takeImage gives the bitmap
 * away and leaves the context drawing into a separate 1×1 surface, after which both takeImage and
 * makeImage stop at their checks. makeImage copies the bitmap and leaves drawing possible.
 */
#include "CoreGraphics/CGContext.h"

#include "Foundation/Check.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace CoreGraphics {

std::shared_ptr<CGContext> CGContext::createBitmap(std::size_t pixelWidth, std::size_t pixelHeight, Opaque opaque)
{
    auto target = CGImage::create(pixelWidth, pixelHeight, opaque);
    if (!target)
        return nullptr;
    // cairo_create returns a context in an error state rather than null on failure, so its status
    // is checked.
    auto context = std::shared_ptr<CGContext>(new CGContext(std::move(target), opaque));
    if (cairo_status(context->m_cr) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return context;
}

CGContext::CGContext(std::shared_ptr<CGImage> target, Opaque opaque)
    : m_target(std::move(target))
    , m_cr(cairo_create(m_target->surface()))
    , m_width(m_target->width())
    , m_height(m_target->height())
    , m_opaque(opaque)
{
}

CGContext::~CGContext()
{
    cairo_destroy(m_cr);
}

void CGContext::saveGState()
{
    cairo_save(m_cr);
    m_savedFills.push_back(m_fill);
}

void CGContext::restoreGState()
{
    // cairo itself would mark the context with an error on a restore that has no matching save.
    if (m_savedFills.empty())
        return; // unbalanced restore: nothing saved, nothing to undo
    cairo_restore(m_cr);
    m_fill = m_savedFills.back();
    m_savedFills.pop_back();
}

void CGContext::translateBy(CGFloat x, CGFloat y) { cairo_translate(m_cr, x, y); }
void CGContext::scaleBy(CGFloat sx, CGFloat sy) { cairo_scale(m_cr, sx, sy); }

void CGContext::concatenate(const CGAffineTransform& t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cr, &m);
}

CGAffineTransform CGContext::currentTransform() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // cairo's xx, yx, xy, yy, x0 and y0 map in order to a, b, c, d, tx and ty.
    return { m.xx, m.yx, m.xy, m.yy, m.x0, m.y0 };
}

void CGContext::clip(CGRect rect)
{
    cairo_rectangle(m_cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(m_cr);
}

void CGContext::fill(CGRect rect)
{
    // The save and restore keep the source colour and the path from leaking into later calls.
    cairo_save(m_cr);
    cairo_set_source_rgba(m_cr, m_fill.red, m_fill.green, m_fill.blue, m_fill.alpha);
    cairo_rectangle(m_cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void CGContext::clear(CGRect rect)
{
    cairo_save(m_cr);
    // The CLEAR operator makes the covered pixels fully transparent whatever the fill colour,
    // still under the current transform and clip.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(m_cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void CGContext::draw(const CGImage& image, CGRect rect)
{
    // Besides skipping an empty draw, this avoids scaling by zero, which leaves cairo with a
    // non-invertible matrix.
    if (rect.size.width == 0 || rect.size.height == 0)
        return;
    cairo_save(m_cr);
    cairo_translate(m_cr, rect.origin.x, rect.origin.y);
    // Maps the image's pixel grid onto rect: a 100×50 image into a 200×100 rect scales by 2 on
    // each axis.
    cairo_scale(m_cr, rect.size.width / double(image.width()), rect.size.height / double(image.height()));
    cairo_set_source_surface(m_cr, image.surface(), 0, 0);
    auto* pattern = cairo_get_source(m_cr);
    // Edges stay sharp instead of fading into transparent neighbours.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);

    // A draw that lands pixel for pixel needs no filtering; anything else is
    // resampled at the requested quality.
    cairo_matrix_t device;
    cairo_get_matrix(m_cr, &device);
    auto isInteger = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
    // Aligned means the combined matrix is a unit scale, flip or 90° swap with whole-pixel
    // offsets. A plain translation by (10, 20) is aligned; one by 10.5 is not.
    bool pixelAligned = ((std::abs(std::abs(device.xx) - 1) < 1e-9 && std::abs(std::abs(device.yy) - 1) < 1e-9 && device.xy == 0 && device.yx == 0)
                         || (std::abs(std::abs(device.xy) - 1) < 1e-9 && std::abs(std::abs(device.yx) - 1) < 1e-9 && device.xx == 0 && device.yy == 0))
        && isInteger(device.x0) && isInteger(device.y0);
    // Any quality other than None, Low and High keeps GOOD.
    cairo_filter_t filter = CAIRO_FILTER_GOOD;
    if (pixelAligned || m_interpolation == CGInterpolationQuality::None)
        filter = CAIRO_FILTER_NEAREST;
    else if (m_interpolation == CGInterpolationQuality::Low)
        filter = CAIRO_FILTER_BILINEAR;
    else if (m_interpolation == CGInterpolationQuality::High)
        filter = CAIRO_FILTER_BEST;
    cairo_pattern_set_filter(pattern, filter);

    // The rectangle is in image pixels because the scale is already applied, so exactly rect is
    // covered.
    cairo_rectangle(m_cr, 0, 0, double(image.width()), double(image.height()));
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

std::shared_ptr<CGImage> CGContext::takeImage()
{
    QS_CHECK(m_target, "CGContext::takeImage: the bitmap was already taken");
    cairo_surface_flush(m_target->surface());
    // The same forced full alpha as in makeImage, done in place on the bitmap being handed out.
    if (m_opaque == Opaque::Yes) {
        for (std::size_t y = 0; y < m_height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(m_target->mutableData() + y * m_target->bytesPerRow());
            for (std::size_t x = 0; x < m_width; ++x)
                row[x] |= 0xFF000000u;
        }
    }
    // Follows the direct writes into the pixel memory.
    m_target->markDirty();
    // The cairo context keeps its own reference to the surface; drop it so
    // nothing can draw into a bitmap that is now shared.
    cairo_destroy(m_cr);
    cairo_surface_t* placeholder = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    m_cr = cairo_create(placeholder);
    cairo_surface_destroy(placeholder);
    // Moving leaves m_target null, which is what the checks in takeImage and makeImage test.
    return std::move(m_target);
}

std::shared_ptr<CGImage> CGContext::makeImage() const
{
    QS_CHECK(m_target, "CGContext::makeImage: the bitmap was taken");
    cairo_surface_flush(m_target->surface());
    // Made with the same opacity, so the copy has the same format as the bitmap.
    auto copy = CGImage::create(m_width, m_height, m_opaque);
    if (!copy)
        return nullptr;
    // Same format and size, so the strides match.
    std::memcpy(copy->mutableData(), m_target->data(), m_target->bytesPerRow() * m_height);
    if (m_opaque == Opaque::Yes) {
        // Drawing on RGB24 does not keep the unused top byte; restore full alpha.
        for (std::size_t y = 0; y < m_height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(copy->mutableData() + y * copy->bytesPerRow());
            for (std::size_t x = 0; x < m_width; ++x)
                row[x] |= 0xFF000000u;
        }
    }
    copy->markDirty();
    return copy;
}

} // namespace CoreGraphics

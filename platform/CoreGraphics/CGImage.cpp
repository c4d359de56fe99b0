/*
 * Makes and reads the bitmaps behind CGImage, each a cairo image surface that the image owns and
 * destroys. create checks the size, asks cairo for a surface whose format matches the opacity, and
 * hands it to adoptSurface. adoptSurface is the one place that checks a surface and takes
 * ownership. The constructor then caches the pixel pointer, size and stride that data() and
 * pixelAt read.
 */
#include "CoreGraphics/CGImage.h"

#include <cairo.h>

#include <algorithm>

namespace CoreGraphics {

namespace {
constexpr std::size_t maximumSide = 32767; // cairo's own limit for image surfaces
}

std::shared_ptr<CGImage> CGImage::create(std::size_t width, std::size_t height, Opaque opaque)
{
    if (width == 0 || height == 0 || width > maximumSide || height > maximumSide)
        return nullptr;
    // cairo reports a failed surface through its status rather than a null pointer, so the status
    // check in adoptSurface turns that failure into nullptr.
    auto* surface = cairo_image_surface_create(opaque == Opaque::Yes ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                               int(width), int(height));
    auto image = adoptSurface(surface, opaque);
    if (image && opaque == Opaque::Yes) {
        // RGB24 leaves the top byte undefined; keep it 0xFF so readers that
        // look at alpha (encoders, tests) see an opaque picture.
        for (std::size_t y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image->m_data + y * image->m_bytesPerRow);
            for (std::size_t x = 0; x < width; ++x)
                row[x] = 0xFF000000u;
        }
        // The pixels were written directly, so cairo is told to reread its cached areas before the
        // image is drawn.
        image->markDirty();
    }
    return image;
}

std::shared_ptr<CGImage> CGImage::adoptSurface(cairo_surface_t* surface, Opaque opaque)
{
    if (!surface)
        return nullptr;
    // Every failure path destroys the surface, so the caller gives it up whether or not an image
    // comes back.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::shared_ptr<CGImage>(new CGImage(surface, opaque));
}

CGImage::CGImage(cairo_surface_t* surface, Opaque opaque)
    : m_surface(surface)
    , m_data(cairo_image_surface_get_data(surface))
    , m_width(std::size_t(cairo_image_surface_get_width(surface)))
    , m_height(std::size_t(cairo_image_surface_get_height(surface)))
    , m_bytesPerRow(std::size_t(cairo_image_surface_get_stride(surface)))
    , m_opaque(opaque)
{
}

CGImage::~CGImage()
{
    cairo_surface_destroy(m_surface);
}

void CGImage::markDirty()
{
    cairo_surface_mark_dirty(m_surface);
}

RGBA8 CGImage::pixelAt(std::size_t x, std::size_t y) const
{
    if (x >= m_width || y >= m_height)
        return {};
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(m_data + y * m_bytesPerRow)[x];
    std::uint8_t a = isOpaque() ? 0xFF : std::uint8_t(p >> 24);
    // Undoes premultiplication with rounding: alpha 128 and stored 64 give (64 × 255 + 64) / 128 =
    // 128. The min caps a colour stored above its alpha at 255, and alpha 0 gives 0.
    auto unpremultiply = [a](std::uint32_t c) -> std::uint8_t {
        if (a == 0)
            return 0;
        return std::uint8_t(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    return { unpremultiply((p >> 16) & 0xFF), unpremultiply((p >> 8) & 0xFF), unpremultiply(p & 0xFF), a };
}

} // namespace CoreGraphics

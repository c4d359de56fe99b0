// CGImage: an immutable bitmap, held by std::shared_ptr<const CGImage>.
//
// Pixels are 32 bits each, native-endian, as cairo stores them: alpha in the
// top byte, then red, green, blue, with colour premultiplied by alpha (on this
// little-endian host the bytes read B, G, R, A). An opaque image always has
// alpha 0xFF. Rows may be padded (bytesPerRow()).
//
// Any thread may read a CGImage; nothing changes it after it is made (only
// the makers below write into the pixels before handing it out). It does not
// decode or encode files (ImageIO does) and knows nothing of points or
// orientation (UIImage does).
#pragma once

#include "CoreGraphics/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace CoreGraphics {

enum class Opaque { No, Yes };

// One pixel with straight (not premultiplied) 8-bit components; for tests and
// for colour read-back.
struct RGBA8 {
    std::uint8_t r { 0 }, g { 0 }, b { 0 }, a { 0 };
    bool operator==(const RGBA8&) const = default;
};

class CGImage {
public:
    // A new image of the given pixel size, every pixel transparent black (or
    // opaque black when opaque). nullptr when the size is zero, too large for
    // the drawing library (32767 per side) or memory runs out.
    static std::shared_ptr<CGImage> create(std::size_t width, std::size_t height, Opaque);
    // Takes over an image surface (ARGB32 or RGB24) made elsewhere; nullptr
    // (and the surface destroyed) when it is not a usable image surface.
    static std::shared_ptr<CGImage> adoptSurface(cairo_surface_t*, Opaque);

    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    std::size_t width() const { return m_width; }
    std::size_t height() const { return m_height; }
    std::size_t bytesPerRow() const { return m_bytesPerRow; }
    bool isOpaque() const { return m_opaque == Opaque::Yes; }
    const std::uint8_t* data() const { return m_data; }
    // Only for the code that fills a freshly made image before sharing it.
    std::uint8_t* mutableData() { return m_data; }
    // Tells the drawing library that mutableData() was written directly.
    void markDirty();

    RGBA8 pixelAt(std::size_t x, std::size_t y) const;

    // The cairo surface behind the pixels, for drawing code in the platform.
    cairo_surface_t* surface() const { return m_surface; }

private:
    CGImage(cairo_surface_t*, Opaque);

    cairo_surface_t* m_surface { nullptr };
    std::uint8_t* m_data { nullptr };
    std::size_t m_width { 0 }, m_height { 0 }, m_bytesPerRow { 0 };
    Opaque m_opaque { Opaque::No };
};

using CGImageRef = std::shared_ptr<const CGImage>;

} // namespace CoreGraphics

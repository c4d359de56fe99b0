/*
 * Builds immutable images from bitmaps, decoded bytes, files or named resources, and draws or
 * encodes them with their orientation applied. Orientation stays apart from the pixels: size() and
 * drawInRect swap width and height for sideways orientations, orientationTransform maps stored
 * pixels to the upright picture, the PNG encoder redraws upright and the JPEG encoder writes the
 * orientation as EXIF. named() resolves a file through imagePath, loads it once and shares it from
 * a process-wide cache.
 */
#include "UIKit/UIImage.h"

#include "ImageIO/ImageDecoder.h"
#include "ImageIO/ImageEncoder.h"
#include "UIKit/UIGraphics.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace UIKit {

namespace Detail {
extern const int labelClassAnchor;
extern const int imageViewClassAnchor;
// Nibs make labels and image views by class name alone; these references keep
// their class registrations in every program that links UIKit's images.
[[gnu::used]] const int* const drawingClassAnchors[] = { &labelClassAnchor, &imageViewClassAnchor };
}

using CoreGraphics::CGAffineTransform;

// EXIF 1 and any value outside 2...8 give up.
UIImageOrientation UIImageOrientationFromExif(int exif)
{
    switch (exif) {
    case 2: return UIImageOrientation::upMirrored;
    case 3: return UIImageOrientation::down;
    case 4: return UIImageOrientation::downMirrored;
    case 5: return UIImageOrientation::leftMirrored;
    case 6: return UIImageOrientation::right;
    case 7: return UIImageOrientation::rightMirrored;
    case 8: return UIImageOrientation::left;
    default: return UIImageOrientation::up;
    }
}

int exifOrientationFromUIImageOrientation(UIImageOrientation orientation)
{
    switch (orientation) {
    case UIImageOrientation::up: return 1;
    case UIImageOrientation::upMirrored: return 2;
    case UIImageOrientation::down: return 3;
    case UIImageOrientation::downMirrored: return 4;
    case UIImageOrientation::leftMirrored: return 5;
    case UIImageOrientation::right: return 6;
    case UIImageOrientation::rightMirrored: return 7;
    case UIImageOrientation::left: return 8;
    }
    // Reached only for a value outside the enumeration, which maps to EXIF 1.
    return 1;
}

namespace {

bool isSideways(UIImageOrientation o)
{
    return o == UIImageOrientation::left || o == UIImageOrientation::right || o == UIImageOrientation::leftMirrored
        || o == UIImageOrientation::rightMirrored;
}

} // namespace

std::shared_ptr<UIImage> UIImage::create()
{
    return std::shared_ptr<UIImage>(new UIImage);
}

std::shared_ptr<UIImage> UIImage::create(CoreGraphics::CGImageRef bitmap, CGFloat scale, UIImageOrientation orientation)
{
    auto image = std::shared_ptr<UIImage>(new UIImage);
    image->m_cgImage = std::move(bitmap);
    // A zero, negative or NaN scale becomes 1, so size() never divides by zero.
    image->m_scale = scale > 0 ? scale : 1;
    image->m_orientation = orientation;
    return image;
}

std::shared_ptr<UIImage> UIImage::withData(const Foundation::Data& data, CGFloat scale)
{
    return withData(data, scale, ImageIO::DecodeOptions {});
}

std::shared_ptr<UIImage> UIImage::withData(const Foundation::Data& data, CGFloat scale, const ImageIO::DecodeOptions& options)
{
    auto decoded = ImageIO::decodeImage(data.data(), data.size(), options);
    if (!decoded)
        return nullptr;
    return create(decoded.value().image, scale, UIImageOrientationFromExif(decoded.value().exifOrientation));
}

std::shared_ptr<UIImage> UIImage::withContentsOfFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    // The whole file is read into memory; a read error gives nullptr, as do bytes that withData
    // cannot decode.
    Foundation::Data bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return nullptr;
    return withData(bytes);
}

std::optional<std::pair<std::filesystem::path, CGFloat>> UIImage::imagePath(const std::string& name, const std::filesystem::path& folder)
{
    // A name is a plain file name in the images folder, never a path.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    std::error_code error;
    for (const auto& directory : { folder / "Images", folder }) {
        for (int scale : { 3, 2 }) {
            auto path = directory / (name + "@" + std::to_string(scale) + "x.png");
            if (std::filesystem::is_regular_file(path, error))
                return std::make_pair(path, CGFloat(scale));
        }
        auto path = directory / (name + ".png");
        if (std::filesystem::is_regular_file(path, error))
            return std::make_pair(path, CGFloat(1));
    }
    return std::nullopt;
}

std::shared_ptr<UIImage> UIImage::named(const std::string& name)
{
    return named(name, Foundation::Bundle::main());
}

std::shared_ptr<UIImage> UIImage::named(const std::string& name, const Foundation::Bundle& bundle)
{
    return named(name, bundle.resourcePath());
}

std::shared_ptr<UIImage> UIImage::named(const std::string& name, const Foundation::Bundle* bundle,
    std::shared_ptr<const UIImageConfiguration> configuration)
{
    auto image = bundle ? named(name, *bundle) : named(name);
    if (image && configuration) {
        // A copy carries the configuration, so the shared cached image is never altered.
        auto configured = create(image->m_cgImage, image->m_scale, image->m_orientation);
        configured->m_renderingMode = image->m_renderingMode;
        configured->m_configuration = std::move(configuration);
        return configured;
    }
    return image;
}

std::shared_ptr<UIImage> UIImage::named(const std::string& name, const std::filesystem::path& folder)
{
    auto found = imagePath(name, folder);
    if (!found)
        return nullptr;
    // Keyed by resolved path; nothing here removes entries, so each named file stays loaded once
    // read.
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<UIImage>> cache;
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(found->first); it != cache.end())
            return it->second;
    }
    // The lock is released while the file is decoded; if two threads load the same path, emplace
    // keeps the first image inserted and both get that one.
    auto image = withContentsOfFile(found->first);
    if (!image)
        return nullptr;
    // The image is not yet shared, so its scale can still be set from the file name.
    image->m_scale = found->second;
    std::lock_guard lock(mutex);
    return cache.emplace(found->first, image).first->second;
}

CGSize UIImage::size() const
{
    if (!m_cgImage)
        return {};
    // For example, a 300 × 200 bitmap at scale 2 is 150 × 100 points, or 100 × 150 when sideways.
    CGFloat width = CGFloat(m_cgImage->width()) / m_scale;
    CGFloat height = CGFloat(m_cgImage->height()) / m_scale;
    if (isSideways(m_orientation))
        std::swap(width, height);
    return { width, height };
}

std::shared_ptr<UIImage> UIImage::withRenderingMode(UIImageRenderingMode mode) const
{
    auto image = create(m_cgImage, m_scale, m_orientation);
    image->m_renderingMode = mode;
    image->m_configuration = m_configuration;
    return image;
}

CGAffineTransform UIImage::orientationTransform() const
{
    if (!m_cgImage)
        return {};
    // Maps a stored pixel (u, v) of a W × H bitmap to where it shows upright.
    CGFloat w = CGFloat(m_cgImage->width());
    CGFloat h = CGFloat(m_cgImage->height());
    // Each (a, b, c, d, tx, ty) maps (u, v) to (a·u + c·v + tx, b·u + d·v + ty); for right on a 4
    // × 3 bitmap, pixel (0, 0) lands at (3, 0).
    switch (m_orientation) {
    case UIImageOrientation::up: return { 1, 0, 0, 1, 0, 0 };
    case UIImageOrientation::upMirrored: return { -1, 0, 0, 1, w, 0 };
    case UIImageOrientation::down: return { -1, 0, 0, -1, w, h };
    case UIImageOrientation::downMirrored: return { 1, 0, 0, -1, 0, h };
    // Turned a quarter clockwise: (u, v) → (h − v, u).
    case UIImageOrientation::right: return { 0, 1, -1, 0, h, 0 };
    // Turned a quarter anticlockwise: (u, v) → (v, w − u).
    case UIImageOrientation::left: return { 0, -1, 1, 0, 0, w };
    // Transposed: (u, v) → (v, u).
    case UIImageOrientation::leftMirrored: return { 0, 1, 1, 0, 0, 0 };
    // Transversed: (u, v) → (h − v, w − u).
    case UIImageOrientation::rightMirrored: return { 0, -1, -1, 0, h, w };
    }
    return {};
}

void UIImage::drawInRect(CGRect rect) const
{
    if (auto* context = UIGraphicsGetCurrentContext())
        drawInRect(*context, rect);
}

void UIImage::drawInRect(CoreGraphics::CGContext& context, CGRect rect) const
{
    if (!m_cgImage || rect.size.width == 0 || rect.size.height == 0)
        return;
    CGFloat uprightWidth = CGFloat(m_cgImage->width());
    CGFloat uprightHeight = CGFloat(m_cgImage->height());
    if (isSideways(m_orientation))
        std::swap(uprightWidth, uprightHeight);
    // Moves to the rect, scales the upright pixel size onto it, then turns the stored pixels
    // upright: a 400 × 300 bitmap with orientation right in a 150 × 200 rect gets scale 0.5 both
    // ways. Saving and restoring leaves the caller's transform untouched.
    context.saveGState();
    context.translateBy(rect.origin.x, rect.origin.y);
    context.scaleBy(rect.size.width / uprightWidth, rect.size.height / uprightHeight);
    context.concatenate(orientationTransform());
    context.draw(*m_cgImage, CGRect::make(0, 0, CGFloat(m_cgImage->width()), CGFloat(m_cgImage->height())));
    context.restoreGState();
}

void UIImage::drawAsTemplateInRect(CoreGraphics::CGContext& context, CGRect rect, CoreGraphics::CGColor tint) const
{
    cairo_t* cr = context.cairo();
    // The image is drawn into an offscreen group whose alpha then masks a solid tint; save and
    // restore keep the tint from staying the source, and the popped pattern belongs to this code
    // and is destroyed.
    cairo_push_group(cr);
    drawInRect(context, rect);
    cairo_pattern_t* shape = cairo_pop_group(cr);
    cairo_save(cr);
    cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, tint.alpha);
    cairo_mask(cr, shape);
    cairo_restore(cr);
    cairo_pattern_destroy(shape);
}

std::optional<Foundation::Data> UIImageJPEGRepresentation(const UIImage& image, CGFloat compressionQuality)
{
    auto bitmap = image.cgImage();
    if (!bitmap)
        return std::nullopt;
    auto data = ImageIO::encodeJPEG(*bitmap, compressionQuality, exifOrientationFromUIImageOrientation(image.imageOrientation()));
    if (!data)
        return std::nullopt;
    return std::move(data).value();
}

std::optional<Foundation::Data> UIImagePNGRepresentation(const UIImage& image)
{
    auto bitmap = image.cgImage();
    if (!bitmap)
        return std::nullopt;
    if (image.imageOrientation() != UIImageOrientation::up) {
        // PNG keeps no orientation in practice; store the upright picture.
        CGSize size = image.size();
        // The upright pixel size is the point size times the scale, rounded: a 400 × 300 bitmap
        // with orientation right at scale 1 gives a 300 × 400 bitmap. The stored bitmap's opacity
        // carries over.
        auto context = CoreGraphics::CGContext::createBitmap(std::size_t(std::lround(size.width * image.scale())),
                                                             std::size_t(std::lround(size.height * image.scale())),
                                                             bitmap->isOpaque() ? CoreGraphics::Opaque::Yes : CoreGraphics::Opaque::No);
        if (!context)
            return std::nullopt;
        context->scaleBy(image.scale(), image.scale());
        image.drawInRect(*context, CGRect::make(0, 0, size.width, size.height));
        bitmap = context->makeImage();
        if (!bitmap)
            return std::nullopt;
    }
    auto data = ImageIO::encodePNG(*bitmap);
    if (!data)
        return std::nullopt;
    return std::move(data).value();
}

} // namespace UIKit

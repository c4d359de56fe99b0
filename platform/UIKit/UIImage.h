// UIImage: an immutable picture, held by std::shared_ptr<UIImage>.
//
// An image is a bitmap (CGImage, possibly none: an empty image has no pixels
// and a zero size), the scale that maps its pixels to points, and the
// orientation in which the stored pixels are to be shown. size() is in points
// and already turned by the orientation: a portrait photo stored sideways
// with orientation `right` reports a portrait size, and draw() shows it
// upright. The bitmap itself is never turned.
//
// Images are immutable, so any thread may read and draw them. named() reads
// the app's images from the resources folder and caches them (thread-safe).
// Decoding and encoding go through ImageIO.
#pragma once

#include "CoreGraphics/CGAffineTransform.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGImage.h"
#include "UIKit/UIImageConfiguration.h"
#include "Foundation/Bundle.h"
#include "Foundation/Value.h"
#include "ImageIO/ImageDecoder.h"
#include "CoreGraphics/Geometry.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace UIKit {

using CoreGraphics::CGFloat;
using CoreGraphics::CGRect;
using CoreGraphics::CGSize;

// The platform's order (raw values 0...7).
enum class UIImageOrientation { up, down, left, right, upMirrored, downMirrored, leftMirrored, rightMirrored };
enum class UIImageRenderingMode { automatic, alwaysOriginal, alwaysTemplate };

// The EXIF orientation (1...8) of a photo as an image orientation, and back.
UIImageOrientation UIImageOrientationFromExif(int exifOrientation);
int exifOrientationFromUIImageOrientation(UIImageOrientation);

class UIImage {
public:
    // An empty image: no bitmap, size zero, scale 1.
    static std::shared_ptr<UIImage> create();
    // An image over a bitmap. A null bitmap gives an empty image.
    static std::shared_ptr<UIImage> create(CoreGraphics::CGImageRef, CGFloat scale = 1, UIImageOrientation = UIImageOrientation::up);
    // A decoded JPEG or PNG file, with its EXIF orientation; nullptr when the
    // bytes are not a readable image.
    static std::shared_ptr<UIImage> withData(const Foundation::Data&, CGFloat scale = 1);
    // The same under limits: decoded no larger than needed to cover a size
    // shown, and refused (nullptr) past a pixel cap; see ImageIO::DecodeOptions.
    static std::shared_ptr<UIImage> withData(const Foundation::Data&, CGFloat scale, const ImageIO::DecodeOptions&);
    static std::shared_ptr<UIImage> withContentsOfFile(const std::filesystem::path&);
    // One of the app's images by name, from the main bundle; nullptr when
    // there is none. See imagePath() for where it is looked for.
    static std::shared_ptr<UIImage> named(const std::string& name);
    // The same, looked up in the given bundle.
    static std::shared_ptr<UIImage> named(const std::string& name, const Foundation::Bundle&);
    // imageNamed:inBundle:withConfiguration: (the main bundle when none); the
    // image keeps the configuration it was asked for.
    static std::shared_ptr<UIImage> named(const std::string& name, const Foundation::Bundle* bundle,
        std::shared_ptr<const UIImageConfiguration> configuration);
    // The same, looked up in the given resources folder.
    static std::shared_ptr<UIImage> named(const std::string& name, const std::filesystem::path& resourcesFolder);
    // "<folder>/Images/<name>@<s>x.png" for s = 3, 2, then "<name>.png" (scale
    // 1), then the same directly in <folder>; the first file that exists.
    static std::optional<std::pair<std::filesystem::path, CGFloat>> imagePath(const std::string& name, const std::filesystem::path& resourcesFolder);

    CoreGraphics::CGImageRef cgImage() const { return m_cgImage; }
    CGFloat scale() const { return m_scale; }
    UIImageOrientation imageOrientation() const { return m_orientation; }
    UIImageRenderingMode renderingMode() const { return m_renderingMode; }
    const std::shared_ptr<const UIImageConfiguration>& configuration() const { return m_configuration; }
    // The size in points, as shown (orientation applied).
    CGSize size() const;

    // A new image sharing the bitmap, with another rendering mode.
    std::shared_ptr<UIImage> withRenderingMode(UIImageRenderingMode) const;

    // Draws the image upright, stretched over `rect` (points), into the
    // context, or into the current image context (UIGraphics) when none is given.
    void drawInRect(CGRect rect) const;
    void drawInRect(CoreGraphics::CGContext&, CGRect rect) const;
    // Draws the image as a template: its shape (the alpha of its pixels)
    // filled with one colour, as template images are shown in a tint.
    void drawAsTemplateInRect(CoreGraphics::CGContext&, CGRect rect, CoreGraphics::CGColor tint) const;

    // The transform from the stored bitmap's pixel space to the upright
    // picture's pixel space.
    CoreGraphics::CGAffineTransform orientationTransform() const;

private:
    UIImage() = default;

    CoreGraphics::CGImageRef m_cgImage;
    CGFloat m_scale { 1 };
    UIImageOrientation m_orientation { UIImageOrientation::up };
    UIImageRenderingMode m_renderingMode { UIImageRenderingMode::automatic };
    std::shared_ptr<const UIImageConfiguration> m_configuration;
};

// The image as JPEG at a compression quality 0...1 (1 best); none when the
// image has no bitmap or encoding fails. A non-upright orientation is kept
// in the file's EXIF data.
std::optional<Foundation::Data> UIImageJPEGRepresentation(const UIImage&, CGFloat compressionQuality);
// The image as PNG, drawn upright; none when it has no bitmap.
std::optional<Foundation::Data> UIImagePNGRepresentation(const UIImage&);

} // namespace UIKit

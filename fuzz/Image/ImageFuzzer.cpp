// JPEG and PNG decoding with EXIF orientation, along the image picker's path:
// a picked file is decoded under the picker's pixel cap and shown upright;
// and along the home screen's icon path: decoded small (PNGs reduced row by
// row) under a cap on the file's own pixels.
//
// Besides crashes it checks that a decoded bitmap has the size its header
// promised and stays within the cap, and that the orientation is 1...8.
#include "Foundation/Check.h"
#include "ImageIO/ExifOrientation.h"
#include "ImageIO/ImageDecoder.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImagePickerController.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (int orientation : { ImageIO::exifOrientationFromJPEG(data, size), ImageIO::exifOrientationFromPNG(data, size),
                             ImageIO::exifOrientationFromTIFF(data, size) })
        QS_CHECK(orientation >= 1 && orientation <= 8, "an EXIF orientation outside 1...8");
    (void)ImageIO::sniffImageFormat(data, size);
    auto header = ImageIO::readJPEGSize(data, size);

    ImageIO::DecodeOptions icon;
    icon.coverWidth = icon.coverHeight = 16;
    icon.maximumPixelCount = 256 * 256;
    icon.maximumSourcePixelCount = 2048 * 2048;
    if (auto small = ImageIO::decodeImage(data, size, icon)) {
        auto& image = *small.value().image;
        QS_CHECK(image.width() > 0 && image.height() > 0, "a decoded icon without pixels");
        QS_CHECK(image.width() * image.height() <= icon.maximumPixelCount, "a decoded icon above the pixel cap");
    }

    constexpr std::size_t cap = UIKit::UIImagePickerController::maximumPickedPixelCount;
    auto decoded = ImageIO::decodeImage(data, size, { cap });
    if (!decoded)
        return 0;
    auto& image = *decoded.value().image;
    QS_CHECK(image.width() > 0 && image.height() > 0, "a decoded image without pixels");
    QS_CHECK(image.width() * image.height() <= cap, "a decoded image above the pixel cap");
    if (header && decoded.value().format == ImageIO::ImageFormat::JPEG && header->width * header->height <= cap)
        QS_CHECK(header->width == image.width() && header->height == image.height(), "a JPEG decoded at another size than its header's");
    QS_CHECK(decoded.value().exifOrientation >= 1 && decoded.value().exifOrientation <= 8, "a decoded orientation outside 1...8");

    auto picked = UIKit::UIImage::create(decoded.value().image, 1, UIKit::UIImageOrientationFromExif(decoded.value().exifOrientation));
    (void)picked->size();
    (void)picked->orientationTransform();
    // Drawing upright is what the preview does; small pictures only, to keep the pace.
    if (image.width() * image.height() <= 256 * 256)
        (void)UIKit::UIImagePNGRepresentation(*picked);
    return 0;
}

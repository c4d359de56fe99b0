// Decoding JPEG and PNG files into bitmaps.
//
// The result is a CGImage holding the file's pixels exactly as stored, plus
// the EXIF orientation that says how to show them upright (1...8; 1 when the
// file has none). Files from outside are untrusted: the size is read from the
// header before any pixel memory is taken, truncated or corrupt data fails
// instead of giving a half-grey picture, and a caller can cap the pixel count
// (JPEGs above the cap are decoded at 1/2, 1/4 or 1/8 scale, whichever first
// fits; PNGs shown small are reduced to fit it, see below; other files above
// it fail).
//
// A picture shown small (an icon in a tile) is decoded small: JPEGs by
// libjpeg's scaled decode, PNGs row by row, each block of k x k pixels
// averaged into one as the rows go by, so memory holds one row of the file
// and the small bitmap, never the file's full size (an interlaced PNG, whose
// pixels come in seven passes, also holds a running sum for each pixel of
// the small bitmap). A PNG shown small whose reduction would still pass the
// pixel cap is reduced further, to fit it. A second cap on the file's own
// pixel count refuses, from the header alone, files that would take long to
// read however small they are shown.
//
// Any thread; no shared state.
#pragma once

#include "CoreGraphics/CGImage.h"
#include "Foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ImageIO {

enum class ImageFormat { JPEG, PNG };

struct DecodedImage {
    CoreGraphics::CGImageRef image;
    ImageFormat format { ImageFormat::JPEG };
    int exifOrientation { 1 };
};

struct DecodeOptions {
    // 0: no cap beyond what a bitmap can hold (32767 pixels per side).
    std::size_t maximumPixelCount { 0 };
    // A picture shown smaller than it is: a JPEG is decoded at the smallest
    // libjpeg scale (1/8, 1/4, 1/2, 1) that still covers this many pixels in
    // both directions, which costs a fraction of a full decode; a PNG at
    // least twice as large in both directions is reduced by the largest whole
    // factor that still covers them, row by row (interlaced or not), and one
    // whose reduced or full size would pass maximumPixelCount by the smallest
    // whole factor that fits it. 0 x 0: full size.
    std::size_t coverWidth { 0 }, coverHeight { 0 };
    // 0: none. Files whose header gives more pixels than this fail with
    // tooLarge before any pixel is read, whatever the scale asked for.
    std::size_t maximumSourcePixelCount { 0 };
};

inline constexpr const char* ImageIOErrorDomain = "ImageIO";
enum class DecodeError : long {
    notAnImage = 1,   // neither JPEG nor PNG
    corrupt = 2,      // malformed or truncated data
    tooLarge = 3,     // larger than a bitmap (or the caller's cap) allows
    outOfMemory = 4,
};
enum class EncodeError : long { failed = 10 };

std::optional<ImageFormat> sniffImageFormat(const std::uint8_t* bytes, std::size_t size);

struct PixelSize {
    std::size_t width { 0 }, height { 0 };
    bool operator==(const PixelSize&) const = default;
};
// The picture size from a JPEG's header without decoding its pixels; nullopt
// when the header cannot be read.
std::optional<PixelSize> readJPEGSize(const std::uint8_t* bytes, std::size_t size);

Foundation::Result<DecodedImage> decodeImage(const std::uint8_t* bytes, std::size_t size, DecodeOptions = {});

} // namespace ImageIO

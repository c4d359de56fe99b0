#include "ImageIO/ImageDecoder.h"

#include "ImageIO/ExifOrientation.h"
#include "ImageIO/PNGChunks.h"

#include <cairo.h>
#include <png.h>
#include <turbojpeg.h>

#include <bit>
#include <cstring>
#include <string>

namespace ImageIO {

namespace {

static_assert(std::endian::native == std::endian::little, "pixel layouts below assume a little-endian host");

constexpr std::size_t maximumSide = 32767;

Foundation::Error makeError(DecodeError code, std::string description)
{
    return Foundation::Error::make(ImageIOErrorDomain, long(code), std::move(description));
}

bool fitsCap(std::size_t width, std::size_t height, std::size_t cap)
{
    if (width > maximumSide || height > maximumSide)
        return false;
    return cap == 0 || width * height <= cap;
}

struct TurboHandle {
    tjhandle handle { tjInitDecompress() };
    ~TurboHandle()
    {
        if (handle)
            tjDestroy(handle);
    }
};

Foundation::Result<DecodedImage> decodeJPEG(const std::uint8_t* bytes, std::size_t size, DecodeOptions options)
{
    thread_local TurboHandle turbo;
    if (!turbo.handle)
        return makeError(DecodeError::outOfMemory, "no JPEG decoder");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(turbo.handle, bytes, static_cast<unsigned long>(size), &width, &height, &subsampling, &colorspace) != 0 || width <= 0 || height <= 0)
        return makeError(DecodeError::corrupt, std::string("JPEG header: ") + tjGetErrorStr2(turbo.handle));

    // Pick the largest libjpeg scale (1, 1/2, 1/4, 1/8) whose result fits,
    // and of those the smallest that still covers the size asked for.
    int num = 1, denom = 1;
    bool fitted = false;
    for (int d : { 1, 2, 4, 8 }) {
        std::size_t w = (std::size_t(width) + std::size_t(d) - 1) / std::size_t(d);
        std::size_t h = (std::size_t(height) + std::size_t(d) - 1) / std::size_t(d);
        if (!fitsCap(w, h, options.maximumPixelCount))
            continue;
        if (fitted && (w < options.coverWidth || h < options.coverHeight))
            break;
        denom = d;
        fitted = true;
        if (options.coverWidth == 0 && options.coverHeight == 0)
            break;
    }
    if (!fitted)
        return makeError(DecodeError::tooLarge, "JPEG of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large");
    tjscalingfactor factor { num, denom };
    int scaledWidth = TJSCALED(width, factor);
    int scaledHeight = TJSCALED(height, factor);

    auto target = CoreGraphics::CGImage::create(std::size_t(scaledWidth), std::size_t(scaledHeight), CoreGraphics::Opaque::Yes);
    if (!target)
        return makeError(DecodeError::outOfMemory, "no memory for the bitmap");
    // BGRX fills the unused byte with 0xFF, which is exactly an opaque cairo pixel.
    int flags = TJFLAG_STOPONWARNING;
    if (tjDecompress2(turbo.handle, bytes, static_cast<unsigned long>(size), target->mutableData(), scaledWidth,
                      int(target->bytesPerRow()), scaledHeight, TJPF_BGRX, flags) != 0)
        return makeError(DecodeError::corrupt, std::string("JPEG data: ") + tjGetErrorStr2(turbo.handle));
    target->markDirty();
    return DecodedImage { std::move(target), ImageFormat::JPEG, exifOrientationFromJPEG(bytes, size) };
}

Foundation::Result<DecodedImage> decodePNG(const std::uint8_t* bytes, std::size_t size, DecodeOptions options)
{
    // libpng allocates a chunk's claimed length before it reads the chunk: a
    // few bytes claiming a gigabyte must fail here, not there.
    if (forEachPNGChunk(bytes, size, [](const PNGChunk&) { return true; }) == PNGChunkWalk::damaged)
        return makeError(DecodeError::corrupt, "PNG data: a chunk is longer than the file");
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, size))
        return makeError(DecodeError::corrupt, std::string("PNG header: ") + png.message);
    struct Cleanup {
        png_image* image;
        ~Cleanup() { png_image_free(image); }
    } cleanup { &png };
    if (!fitsCap(png.width, png.height, options.maximumPixelCount))
        return makeError(DecodeError::tooLarge, "PNG of " + std::to_string(png.width) + "x" + std::to_string(png.height) + " pixels is too large");

    bool opaque = (png.format & PNG_FORMAT_FLAG_ALPHA) == 0;
    png.format = PNG_FORMAT_BGRA;
    auto target = CoreGraphics::CGImage::create(png.width, png.height, opaque ? CoreGraphics::Opaque::Yes : CoreGraphics::Opaque::No);
    if (!target)
        return makeError(DecodeError::outOfMemory, "no memory for the bitmap");
    if (!png_image_finish_read(&png, nullptr, target->mutableData(), png_int_32(target->bytesPerRow()), nullptr))
        return makeError(DecodeError::corrupt, std::string("PNG data: ") + png.message);

    // libpng hands out straight alpha; the bitmap keeps colour premultiplied.
    for (std::size_t y = 0; y < target->height(); ++y) {
        auto* p = target->mutableData() + y * target->bytesPerRow();
        for (std::size_t x = 0; x < target->width(); ++x, p += 4) {
            std::uint32_t a = p[3];
            if (a == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t((p[c] * a + 127) / 255);
        }
    }
    target->markDirty();
    return DecodedImage { std::move(target), ImageFormat::PNG, exifOrientationFromPNG(bytes, size) };
}

} // namespace

std::optional<ImageFormat> sniffImageFormat(const std::uint8_t* bytes, std::size_t size)
{
    if (bytes && size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFormat::JPEG;
    static const std::uint8_t signature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (bytes && size >= 8 && std::memcmp(bytes, signature, 8) == 0)
        return ImageFormat::PNG;
    return std::nullopt;
}

std::optional<PixelSize> readJPEGSize(const std::uint8_t* bytes, std::size_t size)
{
    thread_local TurboHandle turbo;
    if (!turbo.handle || !bytes || sniffImageFormat(bytes, size) != ImageFormat::JPEG)
        return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(turbo.handle, bytes, static_cast<unsigned long>(size), &width, &height, &subsampling, &colorspace) != 0
        || width <= 0 || height <= 0)
        return std::nullopt;
    return PixelSize { std::size_t(width), std::size_t(height) };
}

Foundation::Result<DecodedImage> decodeImage(const std::uint8_t* bytes, std::size_t size, DecodeOptions options)
{
    auto format = sniffImageFormat(bytes, size);
    if (!format)
        return makeError(DecodeError::notAnImage, "not a JPEG or PNG file");
    if (*format == ImageFormat::JPEG)
        return decodeJPEG(bytes, size, options);
    return decodePNG(bytes, size, options);
}

} // namespace ImageIO

/*
 * Turns a CoreGraphics bitmap into JPEG or PNG bytes, returning either the encoded
 * Foundation::Data or an ImageIO error built by encodeError. The JPEG path maps quality through
 * jpegSettingsForQuality and compresses the rows in place with a per-thread libjpeg-turbo handle
 * into one preallocated buffer. It may then splice an Exif segment from exifSegment in right after
 * the SOI marker. The PNG path copies the pixels into a tightly packed straight-alpha buffer,
 * drops the alpha byte for opaque images, and calls libpng's simplified writer twice: once for the
 * size, then into memory of that size.
 */
#include "ImageIO/ImageEncoder.h"

#include "ImageIO/ImageDecoder.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace ImageIO {

namespace {

// TJPF_BGRX and PNG_FORMAT_BGR(A) describe the order of bytes in memory, which matches the
// bitmap's 32-bit pixels only when the low byte comes first.
static_assert(std::endian::native == std::endian::little, "pixel layouts below assume a little-endian host");

Foundation::Error encodeError(std::string description)
{
    return Foundation::Error::make(ImageIOErrorDomain, long(EncodeError::failed), std::move(description));
}

// Owns one turbojpeg compressor; handle stays null if tjInitCompress fails, and the destructor
// destroys only a non-null handle.
struct TurboCompressor {
    tjhandle handle { tjInitCompress() };
    ~TurboCompressor()
    {
        if (handle)
            tjDestroy(handle);
    }
};

// Owns the tjAlloc'd output, so every return path out of encodeJPEG releases it.
struct TurboBuffer {
    unsigned char* bytes { nullptr };
    ~TurboBuffer() { tjFree(bytes); }
};

// An APP1 segment holding a minimal big-endian TIFF with only the orientation tag.
std::vector<std::uint8_t> exifSegment(int orientation)
{
    std::vector<std::uint8_t> tiff = {
        'M', 'M', 0, 42, 0, 0, 0, 8, // header, IFD0 at offset 8
        0, 1,                        // one entry
        0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, std::uint8_t(orientation), 0, 0, // Orientation, SHORT, 1 value
        0, 0, 0, 0,                  // no next IFD
    };
    std::vector<std::uint8_t> segment = { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The length field counts itself and everything after it, but not the FF E1 marker: 10 header
    // bytes plus 26 TIFF bytes make 36, so 34 (0x00 0x22) is stored.
    std::size_t length = segment.size() - 2;
    segment[2] = std::uint8_t(length >> 8);
    segment[3] = std::uint8_t(length & 0xFF);
    return segment;
}

} // namespace

// Clamps quality to 0...1 and rounds it to a percent that is at least 1. For example, 0.5 gives 50
// with 4:2:0, 0.004 gives lround(0.4) = 0, which is raised to 1, and 0.9 gives 90 with full
// chroma.
JPEGSettings jpegSettingsForQuality(double quality)
{
    if (!(quality >= 0)) // NaN and negatives
        quality = 0;
    quality = std::min(quality, 1.0);
    JPEGSettings settings;
    settings.libjpegQuality = std::clamp(int(std::lround(quality * 100)), 1, 100);
    settings.fullChroma = quality >= 0.9;
    return settings;
}

Foundation::Result<Foundation::Data> encodeJPEG(const CoreGraphics::CGImage& image, double quality, int exifOrientation)
{
    // thread_local gives each thread its own handle, made on that thread's first encode and
    // destroyed when the thread exits, so no lock is needed; a handle that failed to initialise
    // stays null for that thread.
    thread_local TurboCompressor turbo;
    if (!turbo.handle)
        return encodeError("no JPEG encoder");
    auto settings = jpegSettingsForQuality(quality);
    int subsampling = settings.fullChroma ? TJSAMP_444 : TJSAMP_420;
    // One buffer of the worst-case size up front: letting libjpeg grow its
    // own would copy a large picture's bytes a dozen times over.
    TurboBuffer output;
    unsigned long outputSize = tjBufSize(int(image.width()), int(image.height()), subsampling);
    // tjBufSize reports bad dimensions as -1. TJFLAG_NOREALLOC below makes libjpeg-turbo write
    // only into this buffer, which is why it must be the worst case; outputSize then comes back as
    // the bytes actually written.
    if (outputSize == static_cast<unsigned long>(-1) || !(output.bytes = tjAlloc(int(outputSize))))
        return encodeError("no memory for the JPEG data");
    // The bitmap's own rows, read in place: cairo's ARGB32 on this host is B, G, R, A in memory.
    if (tjCompress2(turbo.handle, image.data(), int(image.width()), int(image.bytesPerRow()), int(image.height()), TJPF_BGRX,
                    &output.bytes, &outputSize, subsampling, settings.libjpegQuality, TJFLAG_NOREALLOC) != 0)
        return encodeError(std::string("JPEG encoding: ") + tjGetErrorStr2(turbo.handle));

    Foundation::Data data;
    // Orientation 1 (upright) and values outside 2...8 write no segment, and outputSize >= 2
    // ensures the SOI marker is there to split after. With orientation 6 the result is SOI, the
    // 36-byte APP1 segment, then the rest of libjpeg's stream.
    if (exifOrientation >= 2 && exifOrientation <= 8 && outputSize >= 2) {
        auto segment = exifSegment(exifOrientation);
        data.reserve(outputSize + segment.size());
        data.insert(data.end(), output.bytes, output.bytes + 2); // SOI
        data.insert(data.end(), segment.begin(), segment.end());
        data.insert(data.end(), output.bytes + 2, output.bytes + outputSize);
    } else {
        data.assign(output.bytes, output.bytes + outputSize);
    }
    return data;
}

Foundation::Result<Foundation::Data> encodePNG(const CoreGraphics::CGImage& image)
{
    // libpng wants straight alpha; undo the premultiplication in a copy.
    std::size_t stride = image.width() * 4;
    // Rows here are tightly packed at width * 4 bytes, while the source is stepped by bytesPerRow,
    // which may include padding.
    std::vector<std::uint8_t> pixels(stride * image.height());
    for (std::size_t y = 0; y < image.height(); ++y) {
        const auto* source = image.data() + y * image.bytesPerRow();
        auto* target = pixels.data() + y * stride;
        for (std::size_t x = 0; x < image.width(); ++x, source += 4, target += 4) {
            // Rounded unpremultiply, (c * 255 + a / 2) / a: with a = 128 and c = 64, (16320 + 64)
            // / 128 = 128. For opaque images a is forced to 255, so c comes back unchanged. A zero
            // alpha gives black, and the min caps components that exceed their alpha.
            std::uint32_t a = image.isOpaque() ? 255 : source[3];
            for (int c = 0; c < 3; ++c)
                target[c] = a == 0 ? 0 : std::uint8_t(std::min<std::uint32_t>(255, (source[c] * 255u + a / 2) / a));
            target[3] = std::uint8_t(a);
        }
    }
    png_image png;
    // The simplified API needs the struct zeroed apart from the fields set below.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width());
    png.height = png_uint_32(image.height());
    png.format = image.isOpaque() ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
    // Done in place: each pixel's target offset y * 3w + 3x never exceeds its source offset y * 4w
    // + 4x, so no byte is overwritten before it has been read.
    if (image.isOpaque()) {
        // Repack without the alpha byte.
        std::size_t packed = image.width() * 3;
        for (std::size_t y = 0; y < image.height(); ++y) {
            auto* row = pixels.data() + y * stride;
            auto* out = pixels.data() + y * packed;
            for (std::size_t x = 0; x < image.width(); ++x)
                std::memmove(out + x * 3, row + x * 4, 3);
        }
        stride = packed;
    }
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the needed size through size; a zero size also
    // counts as failure.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), png_int_32(stride), nullptr) || size == 0) {
        std::string message = png.message;
        png_image_free(&png);
        return encodeError("PNG encoding: " + message);
    }
    Foundation::Data data(size);
    // The second call writes into a buffer of that size; size then holds the bytes written, which
    // the resize keeps.
    if (!png_image_write_to_memory(&png, data.data(), &size, 0, pixels.data(), png_int_32(stride), nullptr)) {
        std::string message = png.message;
        png_image_free(&png);
        return encodeError("PNG encoding: " + message);
    }
    data.resize(size);
    png_image_free(&png);
    return data;
}

} // namespace ImageIO

#include "ImageIO/ImageDecoder.h"

#include "ImageIO/ExifOrientation.h"
#include "ImageIO/PNGChunks.h"

#include <cairo.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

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

Foundation::Result<DecodedImage> tooLarge(const char* format, std::size_t width, std::size_t height)
{
    return makeError(DecodeError::tooLarge, std::string(format) + " of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large");
}

struct TurboDecompressor {
    tjhandle handle { tjInitDecompress() };
    ~TurboDecompressor()
    {
        if (handle)
            tjDestroy(handle);
    }
};

Foundation::Result<DecodedImage> decodeJPEG(const std::uint8_t* bytes, std::size_t size, DecodeOptions options)
{
    thread_local TurboDecompressor turbo;
    if (!turbo.handle)
        return makeError(DecodeError::outOfMemory, "no JPEG decoder");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(turbo.handle, bytes, static_cast<unsigned long>(size), &width, &height, &subsampling, &colorspace) != 0 || width <= 0 || height <= 0)
        return makeError(DecodeError::corrupt, std::string("JPEG header: ") + tjGetErrorStr2(turbo.handle));
    if (options.maximumSourcePixelCount && std::size_t(width) * std::size_t(height) > options.maximumSourcePixelCount)
        return tooLarge("JPEG", std::size_t(width), std::size_t(height));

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
        return tooLarge("JPEG", std::size_t(width), std::size_t(height));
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

// MARK: PNG reduced row by row

struct PNGSource {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t offset;
    std::string message;
};

void readPNGBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PNGSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset)
        png_error(png, "the file ends early");
    std::memcpy(out, source->bytes + source->offset, length);
    source->offset += length;
}

[[noreturn]] void failPNG(png_structp png, png_const_charp message)
{
    static_cast<PNGSource*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void ignorePNGWarning(png_structp, png_const_charp) { }

// The two steps that may longjmp out of libpng, each in a frame that holds
// nothing with a destructor. False when libpng stopped (the message is in
// the source).
bool readPNGInfoAsBGRA(png_structp png, png_infop info, bool& opaque)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int colorType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    opaque = (colorType & PNG_COLOR_MASK_ALPHA) == 0 && !transparency;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (transparency)
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (opaque)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    return true;
}

// One premultiplied pixel from the sums of a block of `count` pixels: blue,
// green and red each weighted by its alpha, then alpha.
template<typename Sum>
void writeBlockAverage(std::uint8_t* out, const Sum* sum, std::uint64_t count)
{
    for (int c = 0; c < 3; ++c)
        out[c] = std::uint8_t((sum[c] + 255 * count / 2) / (255 * count));
    out[3] = std::uint8_t((sum[3] + count / 2) / count);
}

// Sums each block of factor x factor pixels (colour weighted by alpha) and
// writes one premultiplied pixel per block into the target.
struct BlockAverager {
    std::size_t width, height, factor;
    std::uint64_t* sums; // 4 per target pixel: blue, green, red (times alpha), alpha
    CoreGraphics::CGImage* target;

    void add(const std::uint8_t* row, std::size_t y)
    {
        for (std::size_t x = 0; x < width; ++x, row += 4) {
            std::uint64_t* sum = sums + (x / factor) * 4;
            std::uint32_t alpha = row[3];
            sum[0] += std::uint32_t(row[0]) * alpha;
            sum[1] += std::uint32_t(row[1]) * alpha;
            sum[2] += std::uint32_t(row[2]) * alpha;
            sum[3] += alpha;
        }
        if ((y + 1) % factor != 0 && y + 1 != height)
            return;
        std::size_t rows = y % factor + 1;
        auto* out = target->mutableData() + (y / factor) * target->bytesPerRow();
        for (std::size_t x = 0; x < target->width(); ++x, out += 4) {
            std::uint64_t* sum = sums + x * 4;
            writeBlockAverage(out, sum, std::min(factor, width - x * factor) * rows);
            sum[0] = sum[1] = sum[2] = sum[3] = 0;
        }
    }
};

bool readPNGRowsInto(png_structp png, std::uint8_t* row, BlockAverager& averager)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (std::size_t y = 0; y < averager.height; ++y) {
        png_read_row(png, row, nullptr);
        averager.add(row, y);
    }
    return true;
}

// The same for an interlaced file, whose pixels come in seven passes, each a
// small picture of every few pixels in both directions (Adam7). A pixel of any
// block may come in any pass, so a running sum is kept for every pixel of the
// reduced bitmap (16 bytes a pixel), and each pass's rows are read into one
// row of the file's width.
struct InterlacedBlockAverager {
    std::size_t width, height, factor;
    std::uint32_t* sums; // 4 per target pixel: blue, green, red (times alpha), alpha
    CoreGraphics::CGImage* target;

    // Above this a block's sums of colour times alpha could pass 32 bits.
    static constexpr std::size_t largestFactor = 257;

    void add(const std::uint8_t* row, int pass, std::size_t passRow)
    {
        std::size_t y = PNG_ROW_FROM_PASS_ROW(passRow, pass);
        std::uint32_t* blockRow = sums + (y / factor) * target->width() * 4;
        std::size_t columns = PNG_PASS_COLS(width, pass);
        for (std::size_t i = 0; i < columns; ++i, row += 4) {
            std::size_t x = PNG_COL_FROM_PASS_COL(i, pass);
            std::uint32_t* sum = blockRow + (x / factor) * 4;
            std::uint32_t alpha = row[3];
            sum[0] += std::uint32_t(row[0]) * alpha;
            sum[1] += std::uint32_t(row[1]) * alpha;
            sum[2] += std::uint32_t(row[2]) * alpha;
            sum[3] += alpha;
        }
    }

    // Each block's average, as BlockAverager writes it.
    void finish()
    {
        for (std::size_t by = 0; by < target->height(); ++by) {
            auto* out = target->mutableData() + by * target->bytesPerRow();
            const std::uint32_t* sum = sums + by * target->width() * 4;
            std::size_t rows = std::min(factor, height - by * factor);
            for (std::size_t bx = 0; bx < target->width(); ++bx, out += 4, sum += 4)
                writeBlockAverage(out, sum, std::min(factor, width - bx * factor) * rows);
        }
    }
};

bool readPNGPassesInto(png_structp png, std::uint8_t* row, InterlacedBlockAverager& averager)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int pass = 0; pass < 7; ++pass) {
        // libpng skips the passes that hold no pixel of a small picture.
        std::size_t rows = PNG_PASS_ROWS(averager.height, pass);
        if (rows == 0 || PNG_PASS_COLS(averager.width, pass) == 0)
            continue;
        for (std::size_t y = 0; y < rows; ++y) {
            png_read_row(png, row, nullptr);
            averager.add(row, pass, y);
        }
    }
    return true;
}

// A PNG reduced by a whole factor as it is read: memory holds one row of the
// file and the reduced bitmap, and for an interlaced file the reduced
// bitmap's running sums.
Foundation::Result<DecodedImage> decodePNGReduced(const std::uint8_t* bytes, std::size_t size, std::size_t width,
    std::size_t height, std::size_t factor, bool interlaced)
{
    PNGSource source { bytes, size, 0, {} };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, failPNG, ignorePNGWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Cleanup {
        png_structp& png;
        png_infop& info;
        ~Cleanup() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } cleanup { png, info };
    if (!png || !info)
        return makeError(DecodeError::outOfMemory, "no PNG decoder");
    png_set_read_fn(png, &source, readPNGBytes);

    bool opaque = true;
    if (!readPNGInfoAsBGRA(png, info, opaque))
        return makeError(DecodeError::corrupt, "PNG header: " + source.message);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height || png_get_rowbytes(png, info) != width * 4)
        return makeError(DecodeError::corrupt, "PNG header: unexpected layout");

    auto target = CoreGraphics::CGImage::create((width + factor - 1) / factor, (height + factor - 1) / factor,
        opaque ? CoreGraphics::Opaque::Yes : CoreGraphics::Opaque::No);
    if (!target)
        return makeError(DecodeError::outOfMemory, "no memory for the bitmap");
    std::vector<std::uint8_t> row(width * 4);
    if (interlaced) {
        std::vector<std::uint32_t> sums(target->width() * target->height() * 4);
        InterlacedBlockAverager averager { width, height, factor, sums.data(), target.get() };
        if (!readPNGPassesInto(png, row.data(), averager))
            return makeError(DecodeError::corrupt, "PNG data: " + source.message);
        averager.finish();
    } else {
        std::vector<std::uint64_t> sums(target->width() * 4);
        BlockAverager averager { width, height, factor, sums.data(), target.get() };
        if (!readPNGRowsInto(png, row.data(), averager))
            return makeError(DecodeError::corrupt, "PNG data: " + source.message);
    }
    target->markDirty();
    return DecodedImage { std::move(target), ImageFormat::PNG, exifOrientationFromPNG(bytes, size) };
}

// The whole factor by which a picture of width x height shown small is
// reduced: the largest that still covers the size asked for, or, when that
// leaves more pixels than the cap, the smallest that fits the cap (the picture
// is then shown a little larger than it was decoded, as a JPEG above the cap
// is). 1 when it is shown at full size.
std::size_t reductionFactor(std::size_t width, std::size_t height, const DecodeOptions& options)
{
    if (options.coverWidth == 0 && options.coverHeight == 0)
        return 1;
    std::size_t byWidth = options.coverWidth ? width / options.coverWidth : height;
    std::size_t byHeight = options.coverHeight ? height / options.coverHeight : width;
    std::size_t factor = std::max<std::size_t>(1, std::min(byWidth, byHeight));
    if (options.maximumPixelCount == 0 || fitsCap((width + factor - 1) / factor, (height + factor - 1) / factor, options.maximumPixelCount))
        return factor;
    // No factor below the square root of the pixels over the cap can fit it;
    // from there, a step at a time (the sides are rounded up).
    factor = std::max(factor + 1, std::size_t(std::sqrt(double(width) * double(height) / double(options.maximumPixelCount))));
    while (!fitsCap((width + factor - 1) / factor, (height + factor - 1) / factor, options.maximumPixelCount))
        ++factor;
    return factor;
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
    if (png.width > maximumSide || png.height > maximumSide
        || (options.maximumSourcePixelCount && std::size_t(png.width) * png.height > options.maximumSourcePixelCount))
        return tooLarge("PNG", png.width, png.height);
    // The interlace method is the last byte of IHDR, the first chunk (libpng has read it).
    bool interlaced = size > 28 && bytes[28] != 0;
    if (auto factor = reductionFactor(png.width, png.height, options); factor >= 2) {
        if (!fitsCap((png.width + factor - 1) / factor, (png.height + factor - 1) / factor, options.maximumPixelCount)
            || (interlaced && factor > InterlacedBlockAverager::largestFactor))
            return tooLarge("PNG", png.width, png.height);
        return decodePNGReduced(bytes, size, png.width, png.height, factor, interlaced);
    }
    if (!fitsCap(png.width, png.height, options.maximumPixelCount))
        return tooLarge("PNG", png.width, png.height);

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
    thread_local TurboDecompressor turbo;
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

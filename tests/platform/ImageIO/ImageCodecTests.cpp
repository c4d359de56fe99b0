/*
 * Checks image decoding and encoding: reading the Exif orientation from JPEG and PNG files,
 * refusing input that is not a whole image, and decoding under a pixel cap on the result and on
 * the source. It also checks decoding at a reduced size that still covers a requested size, and
 * how JPEG quality maps to libjpeg settings. Test images are drawn into a CGContext and encoded
 * with encodeJPEG or encodePNG, and Exif data is spliced into those bytes by hand. Larger or
 * interlaced PNGs come from the QuillTesting helpers. In these tests reduced JPEGs come out at a
 * half, quarter or eighth of the source, while PNGs are reduced by any whole factor.
 */
#include "CoreGraphics/CGContext.h"
#include "ImageIO/ExifOrientation.h"
#include "ImageIO/ImageDecoder.h"
#include "ImageIO/ImageEncoder.h"

#include "LargePNG.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ImageIO;

namespace {

// Draws an opaque bitmap of the given size, filled with one colour, and returns it as an image to
// encode.
CoreGraphics::CGImageRef picture(std::size_t width, std::size_t height)
{
    auto context = CoreGraphics::CGContext::createBitmap(width, height, CoreGraphics::Opaque::Yes);
    context->setFillColor({ 0.1, 0.7, 0.3, 1 });
    context->fill(CoreGraphics::CGRect::make(0, 0, double(width), double(height)));
    return context->makeImage();
}

// A JPEG carrying an Exif segment whose TIFF body is `tiff`.
Foundation::Data jpegWithExif(const std::vector<std::uint8_t>& tiff)
{
    auto jpeg = encodeJPEG(*picture(8, 8), 0.8).value();
    // The segment is an APP1 marker, then a two-byte big-endian length, then the "Exif" identifier
    // with two zero bytes, then the TIFF body.
    std::vector<std::uint8_t> segment = { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The length counts its own two bytes but not the marker, so a 26-byte body gives a 36-byte
    // segment and a stored length of 34.
    segment[2] = std::uint8_t((segment.size() - 2) >> 8);
    segment[3] = std::uint8_t((segment.size() - 2) & 0xFF);
    // Offset 2 is right after the start-of-image marker, so the segment comes before everything
    // the encoder wrote.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// Bitwise CRC-32 as PNG chunks carry it. "0u - (crc & 1u)" is all ones when the low bit is set and
// zero otherwise, so the polynomial is XORed in only for odd values; the final complement matches
// the all-ones start.
std::uint32_t crc32Of(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds a minimal little-endian TIFF body with a single directory entry. `type` lands at byte 12
// and `value` at bytes 18 and 19, low byte first, so a test can make the entry's type or value
// wrong while the rest stays well formed.
std::vector<std::uint8_t> littleEndianTIFF(std::uint16_t type, std::uint16_t value)
{
    return { 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, std::uint8_t(type), 0, 1, 0, 0, 0, std::uint8_t(value), std::uint8_t(value >> 8), 0, 0, 0, 0, 0, 0 };
}

} // namespace

TEST(ExifOrientationTest, ReadsBothByteOrdersAndRejectsWhatIsOffOrOdd)
{
    // Values 1 through 8 must come back as written. The encoder writes them big-endian, so
    // together with the hand-made little-endian body both byte orders are covered.
    for (int value = 1; value <= 8; ++value) {
        auto jpeg = encodeJPEG(*picture(8, 8), 0.8, value).value(); // big-endian Exif written by the encoder
        EXPECT_EQ(exifOrientationFromJPEG(jpeg.data(), jpeg.size()), value);
    }
    auto little = jpegWithExif(littleEndianTIFF(3, 6));
    EXPECT_EQ(exifOrientationFromJPEG(little.data(), little.size()), 6);
    // decodeImage reports the same orientation alongside the image.
    auto decoded = decodeImage(little.data(), little.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value().exifOrientation, 6);

    struct Case {
        const char* what;
        Foundation::Data bytes;
    };
    // Cutting the body at 14 bytes ends it inside the directory entry.
    auto truncatedTIFF = littleEndianTIFF(3, 6);
    truncatedTIFF.resize(14);
    // Bytes 4 to 7 hold the directory offset, little-endian; raising bytes 4 and 7 points it far
    // past the end.
    auto farIFD = littleEndianTIFF(3, 6);
    farIFD[4] = 0xF0;
    farIFD[7] = 0x7F; // IFD offset beyond the block
    // Every case must give 1, the answer when no usable orientation is found. The cases cover a
    // value out of range, a value stored with another type, an entry cut off, an offset pointing
    // outside the data, no Exif at all, and bytes that are not a JPEG.
    const Case cases[] = {
        { "value 0", jpegWithExif(littleEndianTIFF(3, 0)) },
        { "value 9", jpegWithExif(littleEndianTIFF(3, 9)) },
        { "value 65535", jpegWithExif(littleEndianTIFF(3, 65535)) },
        { "LONG type", jpegWithExif(littleEndianTIFF(4, 6)) },
        { "cut entry", jpegWithExif(truncatedTIFF) },
        { "far IFD", jpegWithExif(farIFD) },
        { "no Exif", encodeJPEG(*picture(8, 8), 0.8).value() },
        { "not JPEG", { 1, 2, 3, 4, 5 } },
    };
    for (const auto& c : cases) {
        // Every prefix, up to the first 80 bytes, must also give 1, so no length or offset read
        // from the data may lead the reader past the size it was given.
        EXPECT_EQ(exifOrientationFromJPEG(c.bytes.data(), c.bytes.size()), 1) << c.what;
        // Cut anywhere, the reader stays inside the bytes.
        for (std::size_t cut = 0; cut < std::min<std::size_t>(c.bytes.size(), 80); ++cut)
            EXPECT_EQ(exifOrientationFromJPEG(c.bytes.data(), cut), 1) << c.what << " cut at " << cut;
    }
}

TEST(ExifOrientationTest, ReadsThePNGExifChunk)
{
    auto png = encodePNG(*picture(4, 4)).value();
    auto tiff = littleEndianTIFF(3, 8);
    // A chunk is a four-byte big-endian length, its type, the data, and a CRC over type and data.
    // The length fits in the low byte because the body is 26 bytes.
    std::vector<std::uint8_t> chunk = { 0, 0, 0, std::uint8_t(tiff.size()), 'e', 'X', 'I', 'f' };
    chunk.insert(chunk.end(), tiff.begin(), tiff.end());
    auto crc = crc32Of(chunk.data() + 4, chunk.size() - 4);
    for (int shift : { 24, 16, 8, 0 })
        chunk.push_back(std::uint8_t(crc >> shift));
    // Offset 33 is the 8-byte signature plus the 25-byte IHDR chunk: length, type, 13 data bytes
    // and CRC.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end()); // after the signature and IHDR
    EXPECT_EQ(exifOrientationFromPNG(png.data(), png.size()), 8);
    auto decoded = decodeImage(png.data(), png.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value().exifOrientation, 8);
}

TEST(ImageDecoderTest, RefusesWhatIsNotAWholeImage)
{
    auto jpeg = encodeJPEG(*picture(64, 64), 0.8).value();
    auto png = encodePNG(*picture(64, 64)).value();
    // A chunk after IHDR that claims a gigabyte (libpng would allocate it before reading).
    auto claimsAGigabyte = Foundation::Data(png.begin(), png.begin() + 33);
    // The length field reads big-endian as 2^30 plus 26, yet the file ends twelve bytes into the
    // chunk, so decoding must report it corrupt.
    const std::uint8_t chunkStart[] = { 0x40, 0x00, 0x00, 0x1A, 'e', 'X', 'I', 'f', 'M', 'M', 0, 42 };
    claimsAGigabyte.insert(claimsAGigabyte.end(), std::begin(chunkStart), std::end(chunkStart));
    struct Case {
        const char* what;
        Foundation::Data bytes;
        DecodeError expected;
    };
    const Case cases[] = {
        { "empty", {}, DecodeError::notAnImage },
        { "text", { 'G', 'I', 'F', '8', '9', 'a' }, DecodeError::notAnImage },
        { "half a JPEG", Foundation::Data(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2)), DecodeError::corrupt },
        { "JPEG header only", Foundation::Data(jpeg.begin(), jpeg.begin() + 20), DecodeError::corrupt },
        { "half a PNG", Foundation::Data(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)), DecodeError::corrupt },
        { "PNG chunk longer than the file", claimsAGigabyte, DecodeError::corrupt },
    };
    for (const auto& c : cases) {
        auto result = decodeImage(c.bytes.data(), c.bytes.size());
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().domain, ImageIOErrorDomain);
        EXPECT_EQ(result.error().code, long(c.expected)) << c.what;
    }
    // readJPEGSize takes the size from the JPEG header and gives nothing for a PNG.
    EXPECT_TRUE(decodeImage(jpeg.data(), jpeg.size()).ok());
    EXPECT_EQ(readJPEGSize(jpeg.data(), jpeg.size()), (PixelSize { 64, 64 }));
    EXPECT_FALSE(readJPEGSize(png.data(), png.size()));
}

TEST(ImageDecoderTest, LargeJPEGsShrinkUnderTheCapAndLargePNGsFail)
{
    // 400 by 300 is 120000 pixels. A cap of 0 means no cap, and a cap of at least 120000 keeps
    // full size. Below that, 119999 and 30000 give 200x150 and 7500 gives 100x75. 1900 gives an
    // eighth: 50 by 38, where 38 is 300 / 8 rounded up, exactly 1900 pixels.
    auto jpeg = encodeJPEG(*picture(400, 300), 0.8).value();
    struct Case {
        std::size_t cap, width, height;
    };
    for (auto c : { Case { 0, 400, 300 }, Case { 120000, 400, 300 }, Case { 119999, 200, 150 }, Case { 30000, 200, 150 }, Case { 7500, 100, 75 },
                    Case { 1900, 50, 38 } }) {
        auto decoded = decodeImage(jpeg.data(), jpeg.size(), { c.cap });
        ASSERT_TRUE(decoded) << c.cap;
        EXPECT_EQ(decoded.value().image->width(), c.width) << c.cap;
        EXPECT_EQ(decoded.value().image->height(), c.height) << c.cap;
    }
    // Even an eighth, 1900 pixels, is over a cap of 100, so decoding fails as tooLarge.
    auto tooSmall = decodeImage(jpeg.data(), jpeg.size(), { 100 });
    ASSERT_FALSE(tooSmall.ok());
    EXPECT_EQ(tooSmall.error().code, long(DecodeError::tooLarge));

    auto png = encodePNG(*picture(400, 300)).value();
    // With no size to cover, the PNG is not reduced, so a cap below its 120000 pixels fails.
    EXPECT_EQ(decodeImage(png.data(), png.size(), { 1000 }).error().code, long(DecodeError::tooLarge));
}

TEST(ImageDecoderTest, JPEGsShownSmallDecodeAtTheSmallestScaleThatCoversTheSize)
{
    // Each case gets the smallest of full size, a half, a quarter or an eighth that still covers
    // the size in both directions. 320x100 needs full size because a half is only 200 wide, and
    // 100x76 needs a half because a quarter is only 75 high. 10x10 gets an eighth, the smallest
    // there is, and 1000x1000 is never scaled up. A cap of 30000 still overrides a cover size of
    // 400x300.
    auto jpeg = encodeJPEG(*picture(400, 300), 0.8).value();
    struct Case {
        std::size_t cap, coverWidth, coverHeight, width, height;
    };
    for (auto c : { Case { 0, 0, 0, 400, 300 }, Case { 0, 320, 100, 400, 300 }, Case { 0, 200, 150, 200, 150 }, Case { 0, 199, 40, 200, 150 },
                    Case { 0, 100, 76, 200, 150 }, Case { 0, 10, 10, 50, 38 }, Case { 0, 1000, 1000, 400, 300 },
                    Case { 30000, 400, 300, 200, 150 } }) { // the cap still holds
        auto decoded = decodeImage(jpeg.data(), jpeg.size(), { c.cap, c.coverWidth, c.coverHeight });
        ASSERT_TRUE(decoded) << c.coverWidth;
        EXPECT_EQ(decoded.value().image->width(), c.width) << c.coverWidth << "x" << c.coverHeight;
        EXPECT_EQ(decoded.value().image->height(), c.height) << c.coverWidth << "x" << c.coverHeight;
    }
}

TEST(ImageDecoderTest, PNGsShownSmallAreReducedByWholeFactorsAsTheyAreRead)
{
    // Left half red, right half half-transparent blue: the reduced bitmap
    // keeps both halves, each block the average of its pixels.
    auto context = CoreGraphics::CGContext::createBitmap(400, 300, CoreGraphics::Opaque::No);
    context->setFillColor({ 1, 0, 0, 1 });
    context->fill(CoreGraphics::CGRect::make(0, 0, 200, 300));
    context->setFillColor({ 0, 0, 1, 0.5 });
    context->fill(CoreGraphics::CGRect::make(200, 0, 200, 300));
    auto png = encodePNG(*context->makeImage()).value();
    struct Case {
        std::size_t cap, coverWidth, coverHeight, width, height;
    };
    // 300x200 keeps full size because a factor of 2 leaves only 200 wide. 100x70 gets factor 4,
    // 100x75, because 5 would leave 80 wide. 64x64 also gets 4, because 5 leaves 60 high. A cap of
    // 12000 leaves 100x75, 7500 pixels, unchanged.
    for (auto c : { Case { 0, 0, 0, 400, 300 }, Case { 0, 300, 200, 400, 300 }, Case { 0, 200, 150, 200, 150 },
                    Case { 0, 100, 70, 100, 75 }, Case { 0, 64, 64, 100, 75 }, Case { 0, 7, 7, 10, 8 },
                    Case { 12000, 100, 70, 100, 75 } }) {
        auto decoded = decodeImage(png.data(), png.size(), { c.cap, c.coverWidth, c.coverHeight });
        ASSERT_TRUE(decoded) << c.coverWidth;
        auto& image = *decoded.value().image;
        EXPECT_EQ(image.width(), c.width) << c.coverWidth << "x" << c.coverHeight;
        EXPECT_EQ(image.height(), c.height) << c.coverWidth << "x" << c.coverHeight;
        // The source has transparency, so no reduced bitmap is opaque. The edge columns lie wholly
        // in one half, so averaging keeps pure red on the left and blue with alpha near 128, half
        // of 255, on the right.
        EXPECT_FALSE(image.isOpaque());
        EXPECT_EQ(image.pixelAt(1, image.height() - 1), (CoreGraphics::RGBA8 { 255, 0, 0, 255 })) << c.coverWidth;
        auto blue = image.pixelAt(image.width() - 1, 0);
        EXPECT_EQ(blue.b, 255) << c.coverWidth;
        EXPECT_NEAR(blue.a, 128, 1) << c.coverWidth;
    }
    // The reduced bitmap fits the cap too: reduced further when the factor
    // that covers the size would leave more pixels than it allows.
    auto capped = decodeImage(png.data(), png.size(), { 1000, 100, 70 });
    // Factor 11 would give 37 by 28, 1036 pixels, which is over the cap.
    ASSERT_TRUE(capped) << capped.error().localizedDescription();
    EXPECT_EQ(capped.value().image->width(), 34u); // 400 / 12 rounded up: 12 is the smallest factor within 1000 pixels
    EXPECT_EQ(capped.value().image->height(), 25u);
}

// Seven passes of every few pixels, reduced as they arrive: the same small
// bitmap as the same picture stored row after row. Odd sizes leave partial
// blocks at the edges, and the tiniest pictures leave passes empty.
TEST(ImageDecoderTest, InterlacedPNGsShownSmallAreReducedAsPlainOnesAre)
{
    // Every channel varies with position, and every fifth column is fully transparent, so a pixel
    // that lands in the wrong block changes that block's average.
    auto pixel = [](std::size_t x, std::size_t y) {
        return QuillTesting::PNGPixel { std::uint8_t(x * 7 + y), std::uint8_t(x < 100 ? 255 : 20), std::uint8_t(y * 3),
                                        std::uint8_t(x % 5 == 0 ? 0 : 255 - (y % 64)) };
    };
    struct Case {
        std::size_t width, height, cover;
    };
    // 333x257 and 97x13 leave partial blocks at the edges. 5x3 and 2x2 with a cover of 1 leave
    // some of the seven passes empty.
    for (auto c : { Case { 333, 257, 64 }, Case { 640, 480, 192 }, Case { 97, 13, 6 }, Case { 5, 3, 1 }, Case { 2, 2, 1 } }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.cover));
        auto plain = QuillTesting::colourPNG(c.width, c.height, pixel);
        auto interlaced = QuillTesting::colourPNG(c.width, c.height, pixel, QuillTesting::PNGInterlace::adam7);
        auto fromPlain = decodeImage(plain.data(), plain.size(), { 0, c.cover, c.cover });
        auto fromInterlaced = decodeImage(interlaced.data(), interlaced.size(), { 0, c.cover, c.cover });
        ASSERT_TRUE(fromPlain && fromInterlaced);
        auto& expected = *fromPlain.value().image;
        auto& image = *fromInterlaced.value().image;
        // The interlaced result must actually be reduced and must match the plain one in size and
        // in every pixel. Only the first differing pixel is reported, then the total count.
        ASSERT_LT(image.width(), c.width);
        ASSERT_EQ(image.width(), expected.width());
        ASSERT_EQ(image.height(), expected.height());
        int differing = 0;
        for (std::size_t y = 0; y < image.height(); ++y) {
            for (std::size_t x = 0; x < image.width(); ++x) {
                if (image.pixelAt(x, y) != expected.pixelAt(x, y) && differing++ == 0)
                    ADD_FAILURE() << "the first pixel that differs: " << x << "," << y;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(ImageDecoderTest, APixelCapOnTheFileRefusesHugePicturesFromTheHeaderAlone)
{
    // 16384 x 16384 pixels in about 33 KB: a gigabyte as a bitmap.
    auto huge = QuillTesting::oneBitPNG(16384, 16384);
    EXPECT_LT(huge.size(), 40'000u);
    DecodeOptions icon;
    icon.coverWidth = icon.coverHeight = 192;
    // The source cap is checked against the size in the header, whatever the cover size.
    icon.maximumSourcePixelCount = 4096 * 4096;
    auto refused = decodeImage(huge.data(), huge.size(), icon);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, long(DecodeError::tooLarge));
    auto jpeg = encodeJPEG(*picture(400, 300), 0.8).value();
    DecodeOptions small;
    // One pixel fewer than 400 times 300.
    small.maximumSourcePixelCount = 400 * 300 - 1;
    small.coverWidth = small.coverHeight = 10; // a small scale does not make a large file acceptable
    EXPECT_EQ(decodeImage(jpeg.data(), jpeg.size(), small).error().code, long(DecodeError::tooLarge));

    // Under the file cap, a large one-bit PNG is read row by row into a small bitmap.
    auto large = QuillTesting::oneBitPNG(4096, 4096);
    // 4096 by 4096 equals the source cap, so a source exactly at the cap is accepted.
    auto reduced = decodeImage(large.data(), large.size(), icon);
    ASSERT_TRUE(reduced) << reduced.error().localizedDescription();
    EXPECT_EQ(reduced.value().image->width(), 196u); // 4096 / 21 rounded up: 21 is the largest factor still covering 192
    EXPECT_TRUE(reduced.value().image->isOpaque());
    EXPECT_EQ(reduced.value().image->pixelAt(100, 100), (CoreGraphics::RGBA8 { 0, 0, 0, 255 }));

    // So is an interlaced one, pass by pass, however small the bitmap cap.
    auto interlaced = QuillTesting::oneBitPNG(4096, 4096, QuillTesting::PNGInterlace::adam7);
    // This cap applies to the result: 196 by 196 is 38416 pixels, within 65536, so the factor
    // stays 21.
    icon.maximumPixelCount = 256 * 256;
    auto fromPasses = decodeImage(interlaced.data(), interlaced.size(), icon);
    ASSERT_TRUE(fromPasses) << fromPasses.error().localizedDescription();
    EXPECT_EQ(fromPasses.value().image->width(), 196u);
    // 21 times 195 is 4095, so the last block in each row and column covers one source pixel,
    // which must still be filled from its pass.
    EXPECT_EQ(fromPasses.value().image->pixelAt(195, 195), (CoreGraphics::RGBA8 { 0, 0, 0, 255 }));
}

TEST(ImageEncoderTest, QualityMapsToLibjpegSettings)
{
    // Quality from 0 to 1 maps to libjpeg's 1 to 100, clamped at both ends, and NaN reads as the
    // lowest. Full chroma is used at 1.0 but not at 0.5.
    EXPECT_EQ(jpegSettingsForQuality(1.0).libjpegQuality, 100);
    EXPECT_TRUE(jpegSettingsForQuality(1.0).fullChroma);
    EXPECT_EQ(jpegSettingsForQuality(0.5).libjpegQuality, 50);
    EXPECT_FALSE(jpegSettingsForQuality(0.5).fullChroma);
    EXPECT_EQ(jpegSettingsForQuality(0).libjpegQuality, 1);
    EXPECT_EQ(jpegSettingsForQuality(-3).libjpegQuality, 1);
    EXPECT_EQ(jpegSettingsForQuality(7).libjpegQuality, 100);
    EXPECT_EQ(jpegSettingsForQuality(std::nan("")).libjpegQuality, 1);
}

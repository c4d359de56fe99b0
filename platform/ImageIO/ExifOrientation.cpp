/*
 * Finds the EXIF orientation in TIFF, JPEG and PNG bytes. The JPEG and PNG readers only locate the
 * embedded TIFF block (an APP1 "Exif" segment or an eXIf chunk) and hand it to the TIFF reader,
 * which walks the first image directory. Reader checks every offset against the buffer and
 * assembles integers in the byte order that the TIFF header names. Any failure along the way gives
 * 1.
 */
#include "ImageIO/ExifOrientation.h"

#include "ImageIO/PNGChunks.h"

#include <cstring>

namespace ImageIO {

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    bool bigEndian;

    bool u16(std::size_t at, std::uint32_t& out) const
    {
        // Testing size - at, not at + 2 > size, keeps a huge offset read from the file from
        // wrapping around. An offset equal to size leaves no bytes and fails.
        if (at > size || size - at < 2)
            return false;
        out = bigEndian ? (std::uint32_t(data[at]) << 8 | data[at + 1]) : (std::uint32_t(data[at + 1]) << 8 | data[at]);
        return true;
    }
    bool u32(std::size_t at, std::uint32_t& out) const
    {
        if (at > size || size - at < 4)
            return false;
        const auto* p = data + at;
        out = bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                        : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
        return true;
    }
};

constexpr int upright = 1;

} // namespace

int exifOrientationFromTIFF(const std::uint8_t* tiff, std::size_t size)
{
    if (!tiff || size < 8)
        return upright;
    Reader reader { tiff, size, false };
    if (tiff[0] == 'M' && tiff[1] == 'M')
        reader.bigEndian = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I'))
        return upright;
    std::uint32_t magic = 0, ifd = 0, count = 0;
    // The header is a byte-order mark, the number 42 and the offset of the first directory, which
    // starts with its 2-byte entry count.
    if (!reader.u16(2, magic) || magic != 42 || !reader.u32(4, ifd) || !reader.u16(ifd, count))
        return upright;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Entries are 12 bytes each and follow the count. Entry 3 of a directory at offset 8
        // starts at 8 + 2 + 36 = 46; size_t arithmetic keeps this from overflowing 32 bits.
        std::size_t entry = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        std::uint32_t tag = 0, type = 0, value = 0;
        if (!reader.u16(entry, tag) || !reader.u16(entry + 2, type))
            return upright;
        if (tag != 0x0112)
            continue;
        if (type != 3 || !reader.u16(entry + 8, value)) // SHORT, stored in the entry itself
            return upright;
        return value >= 1 && value <= 8 ? int(value) : upright;
    }
    return upright;
}

int exifOrientationFromJPEG(const std::uint8_t* jpeg, std::size_t size)
{
    if (!jpeg || size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return upright;
    std::size_t at = 2;
    // Four bytes are needed for the marker and its 2-byte big-endian length.
    while (at + 4 <= size) {
        if (jpeg[at] != 0xFF)
            return upright;
        std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // image data starts: no metadata after this
            return upright;
        std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // The length counts its own two bytes but not the marker, so the next segment starts at at
        // + 2 + length.
        if (length < 2 || at + 2 + length > size)
            return upright;
        const std::uint8_t* body = jpeg + at + 4;
        std::size_t bodySize = length - 2;
        if (marker == 0xE1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
            return exifOrientationFromTIFF(body + 6, bodySize - 6);
        at += 2 + length;
    }
    return upright;
}

int exifOrientationFromPNG(const std::uint8_t* png, std::size_t size)
{
    int orientation = upright;
    // The callback returns true to go past other chunks and false once it has read the first eXIf
    // chunk.
    forEachPNGChunk(png, size, [&](const PNGChunk& chunk) {
        if (chunk.type != "eXIf")
            return true;
        orientation = exifOrientationFromTIFF(chunk.data, chunk.length);
        return false;
    });
    return orientation;
}

} // namespace ImageIO

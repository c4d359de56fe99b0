/*
 * Walks a PNG held in memory chunk by chunk after checking its 8-byte signature. Each chunk goes
 * to the visitor, and the walk stops after IEND, when the visitor returns false, or at the end of
 * the bytes.
 */
#include "ImageIO/PNGChunks.h"

#include <cstring>

namespace ImageIO {

PNGChunkWalk forEachPNGChunk(const std::uint8_t* png, std::size_t size, const std::function<bool(const PNGChunk&)>& visit)
{
    static const std::uint8_t signature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (!png || size < 8 || std::memcmp(png, signature, 8) != 0)
        return PNGChunkWalk::damaged;
    std::size_t at = 8;
    while (at < size) {
        if (size - at < 12)
            return PNGChunkWalk::damaged;
        const std::uint8_t* p = png + at;
        std::size_t length = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        // Written as length > size - at - 12 so that at + 12 + length cannot overflow; each
        // chunk's CRC is skipped, not checked.
        if (length > size - at - 12)
            return PNGChunkWalk::damaged;
        PNGChunk chunk { std::string_view(reinterpret_cast<const char*>(p + 4), 4), p + 8, length };
        if (!visit(chunk) || chunk.type == "IEND")
            return PNGChunkWalk::whole;
        at += 12 + length;
    }
    return PNGChunkWalk::whole;
}

} // namespace ImageIO

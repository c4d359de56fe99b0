// Walking the chunks of a PNG file held in memory.
//
// A PNG is its signature followed by chunks (length, type, data, CRC). The
// walk checks every chunk's length against the bytes that are there before
// handing the chunk out, so a length from a crafted file never reaches past
// the buffer nor makes anyone allocate what the file does not hold. Pure
// functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace ImageIO {

struct PNGChunk {
    std::string_view type;          // four letters, e.g. "IHDR", "eXIf"
    const std::uint8_t* data;
    std::size_t length;
};

enum class PNGChunkWalk { whole, damaged };

// Hands each chunk to `visit` in order until it returns false, the IEND chunk
// has been handed out, or the bytes end. `damaged` when the bytes are no PNG,
// or a chunk claims more bytes than follow it.
PNGChunkWalk forEachPNGChunk(const std::uint8_t* png, std::size_t size, const std::function<bool(const PNGChunk&)>& visit);

} // namespace ImageIO

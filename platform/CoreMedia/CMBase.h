// Shared Core Media basics: status codes and allocator choices.
//
// Core Media's functions report failure as an OSStatus (0 is success) and
// hand their result through an out-parameter, as the platform's do, so code
// that checks "status is 0 and a buffer came back" reads the same here.
#pragma once

#include <cstdint>

namespace CoreMedia {

using OSStatus = std::int32_t;
using FourCharCode = std::uint32_t;

constexpr OSStatus noErr = 0;

// Who frees a memory block: the default allocator (std::free) or nobody.
enum class CFAllocator { Default, Null };

constexpr FourCharCode fourCharCode(const char (&text)[5])
{
    return FourCharCode(std::uint8_t(text[0])) << 24 | FourCharCode(std::uint8_t(text[1])) << 16
        | FourCharCode(std::uint8_t(text[2])) << 8 | FourCharCode(std::uint8_t(text[3]));
}

} // namespace CoreMedia

// PNG files far larger in pixels than in bytes, as any site can serve for its
// icon: a one-bit greyscale picture, all black, written row by row (the
// pixels are never all in memory). 16384 x 16384 is about 33 KB. And colour
// PNGs of any size, each pixel given by a function, also written row by row.
#pragma once

#include "Foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace QuillTesting {

enum class PNGInterlace { none, adam7 };

Foundation::Data oneBitPNG(std::size_t width, std::size_t height, PNGInterlace = PNGInterlace::none);

// Straight (not premultiplied) red, green, blue and alpha.
struct PNGPixel {
    std::uint8_t r { 0 }, g { 0 }, b { 0 }, a { 255 };
};
Foundation::Data colourPNG(std::size_t width, std::size_t height, const std::function<PNGPixel(std::size_t x, std::size_t y)>& pixel,
    PNGInterlace = PNGInterlace::none);

} // namespace QuillTesting

// PNG files far larger in pixels than in bytes, as any site can serve for its
// icon: a one-bit greyscale picture, all black, written row by row (the
// pixels are never all in memory). 16384 x 16384 is about 33 KB.
#pragma once

#include "Foundation/Value.h"

#include <cstddef>

namespace QuillTesting {

enum class PNGInterlace { none, adam7 };

Foundation::Data oneBitPNG(std::size_t width, std::size_t height, PNGInterlace = PNGInterlace::none);

} // namespace QuillTesting

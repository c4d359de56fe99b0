// Reading the EXIF orientation tag (0x0112) of photos.
//
// Cameras store the sensor's pixels as they came and record in EXIF how to
// turn them upright: 1 upright, 2 mirrored, 3 turned half round, 4 flipped,
// 5 transposed, 6 to be turned a quarter clockwise, 7 transversed, 8 to be
// turned a quarter anticlockwise. These readers walk the file's own structure
// with every offset checked against the buffer; anything missing, malformed
// or out of range reads as 1 (upright). Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ImageIO {

// The orientation inside a TIFF structure (the body of an EXIF block).
int exifOrientationFromTIFF(const std::uint8_t* tiff, std::size_t size);
// The orientation in a JPEG file's APP1 "Exif" segment.
int exifOrientationFromJPEG(const std::uint8_t* jpeg, std::size_t size);
// The orientation in a PNG file's eXIf chunk.
int exifOrientationFromPNG(const std::uint8_t* png, std::size_t size);

} // namespace ImageIO

/*
 * Builds PNG files in memory with libpng, streaming each encoded chunk through a callback that
 * appends it to a Foundation::Data, so only one row of pixels exists at a time. writePNG sets the
 * header, compression and interlacing, then asks a row filler for each row. The two public makers
 * differ only in bit depth, colour type, compression level, row size and filler.
 */
#include "LargePNG.h"

#include "Foundation/Check.h"

#include <png.h>

#include <vector>

namespace QuillTesting {

namespace {

void appendBytes(png_structp png, png_bytep bytes, png_size_t length)
{
    // The io pointer is the buffer handed to png_set_write_fn in writePNG, so each chunk lands at
    // its end.
    auto* out = static_cast<Foundation::Data*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}

// Output goes to memory, so a flush has nothing to do.
void flushNothing(png_structp) { }

} // namespace

namespace {

// Writes a PNG row by row; each pass of an interlaced file takes every row
// again and keeps its own pixels of it.
Foundation::Data writePNG(std::size_t width, std::size_t height, int bitDepth, int colourType, PNGInterlace interlace, int compression,
    std::size_t rowBytes, const std::function<void(std::size_t y, std::vector<png_byte>& row)>& fillRow)
{
    Foundation::Data out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QS_CHECK(png && info, "libpng could not start a PNG");
    // libpng reports errors by longjmp back here; the run then ends in a fatal error instead of
    // returning a partial file.
    if (setjmp(png_jmpbuf(png)))
        Foundation::fatalError("libpng failed to write a PNG");
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
        interlace == PNGInterlace::adam7 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, compression);
    png_write_info(png, info);
    std::vector<png_byte> row(rowBytes, 0);
    // This gives 7 passes for Adam7 and 1 otherwise. When interlaced, libpng expects the whole
    // image once per pass and picks each pass's pixels itself, so every row is filled again for
    // each pass.
    int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t y = 0; y < height; ++y) {
            fillRow(y, row);
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

Foundation::Data oneBitPNG(std::size_t width, std::size_t height, PNGInterlace interlace)
{
    // One bit per pixel packs eight pixels a byte, rounded up: width 10 gives 2 bytes a row. The
    // filler leaves the zeroed row alone, and zero in one-bit greyscale is black; level 9 packs
    // the identical rows tightest.
    return writePNG(width, height, 1, PNG_COLOR_TYPE_GRAY, interlace, 9, (width + 7) / 8, [](std::size_t, std::vector<png_byte>&) { });
}

Foundation::Data colourPNG(std::size_t width, std::size_t height, const std::function<PNGPixel(std::size_t x, std::size_t y)>& pixel,
    PNGInterlace interlace)
{
    // Four bytes a pixel in R, G, B, A order; level 1 favours speed over size.
    return writePNG(width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, interlace, 1, width * 4, [&](std::size_t y, std::vector<png_byte>& row) {
        for (std::size_t x = 0; x < width; ++x) {
            auto p = pixel(x, y);
            row[x * 4] = p.r;
            row[x * 4 + 1] = p.g;
            row[x * 4 + 2] = p.b;
            row[x * 4 + 3] = p.a;
        }
    });
}

} // namespace QuillTesting

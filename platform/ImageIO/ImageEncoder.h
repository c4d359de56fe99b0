// Encoding bitmaps as JPEG or PNG files.
//
// JPEG: libjpeg-turbo straight from the bitmap's rows (no intermediate copy);
// quality 0...1 maps to libjpeg's 1...100, with full-resolution colour
// (4:4:4) from 0.9 up and 4:2:0 below. Alpha is dropped: a translucent pixel
// shows as if drawn over black. A non-upright EXIF orientation is written
// into an Exif segment so the picture still shows upright when read back.
// PNG: libpng, 8-bit RGBA with straight alpha.
//
// Any thread; no shared state except one encoder handle per thread.
#pragma once

#include "CoreGraphics/CGImage.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

namespace ImageIO {

struct JPEGSettings {
    int libjpegQuality { 100 };
    bool fullChroma { true }; // 4:4:4 instead of 4:2:0
};
JPEGSettings jpegSettingsForQuality(double quality);

Foundation::Result<Foundation::Data> encodeJPEG(const CoreGraphics::CGImage&, double quality, int exifOrientation = 1);
Foundation::Result<Foundation::Data> encodePNG(const CoreGraphics::CGImage&);

} // namespace ImageIO

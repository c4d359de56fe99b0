/*
 * Checks UIImage and the UIGraphics image-context functions: empty images, point size against
 * pixel size under scale and orientation, redrawing every orientation upright, JPEG and PNG round
 * trips, named images loaded from a folder, rendering modes, and the bold system font. Most tests
 * start from the 4 × 2 bitmap that markedImage makes and read pixels back through
 * cgImage()->pixelAt. The image-context calls run in a fixed order: begin, draw into the current
 * context, take the image, end. upright uses that order to turn an oriented image into an
 * up-oriented bitmap.
 */
#include "CoreGraphics/CGContext.h"
#include "ImageIO/ImageDecoder.h"
#include "ImageIO/ImageEncoder.h"
#include "QuillTest.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace UIKit;
using CoreGraphics::CGColor;
using CoreGraphics::CGContext;
using CoreGraphics::Opaque;
using CoreGraphics::RGBA8;

namespace {

class UIImageTest : public QuillTesting::QuillTest { };

// A 4 × 2 bitmap: left half red, right half blue, a green pixel at (0, 0).
std::shared_ptr<UIImage> markedImage(UIImageOrientation orientation, CGFloat scale = 1)
{
    auto context = CGContext::createBitmap(4, 2, Opaque::Yes);
    context->setFillColor({ 1, 0, 0, 1 });
    context->fill(CGRect::make(0, 0, 2, 2));
    context->setFillColor({ 0, 0, 1, 1 });
    context->fill(CGRect::make(2, 0, 2, 2));
    context->setFillColor({ 0, 1, 0, 1 });
    // Green is filled last so it paints over the red already at (0, 0); filled earlier, the red
    // rectangle would cover it.
    context->fill(CGRect::make(0, 0, 1, 1));
    // Size in points is pixels over scale, so scale 2 turns the 4 × 2 pixels into 2 × 1 points.
    return UIImage::create(context->makeImage(), scale, orientation);
}

// Each channel is the fill's 0–1 value times 255, so a fill of 1 reads back as 255.
constexpr RGBA8 red { 255, 0, 0, 255 }, blue { 0, 0, 255, 255 }, green { 0, 255, 0, 255 };

// Redraws an image into a new context of the same point size and scale. The tests expect
// drawInRect to apply the orientation, so the result is an up image whose bitmap is stored the way
// it looks.
std::shared_ptr<UIImage> upright(const UIImage& image)
{
    UIGraphicsBeginImageContextWithOptions(image.size(), Opaque::No, image.scale());
    image.drawInRect(CGRect::make(0, 0, image.size().width, image.size().height));
    // Taken before UIGraphicsEndImageContext, while the context is still current; once no context
    // is current, the image call returns null.
    auto result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}

} // namespace

TEST_F(UIImageTest, EmptyImageHasNoBitmapAndNoRepresentations)
{
    auto image = UIImage::create();
    EXPECT_EQ(image->cgImage(), nullptr);
    EXPECT_EQ(image->size(), (CGSize { 0, 0 }));
    EXPECT_EQ(image->scale(), 1);
    EXPECT_FALSE(UIImageJPEGRepresentation(*image, 1.0));
    EXPECT_FALSE(UIImagePNGRepresentation(*image));
}

TEST_F(UIImageTest, SizeIsInPointsAndTurnedByOrientation)
{
    auto image = markedImage(UIImageOrientation::up, 2);
    // Up at scale 2 gives 2 × 1 points; right swaps the axes to 1 × 2; leftMirrored at scale 1
    // turns 4 × 2 into 2 × 4.
    EXPECT_EQ(image->size(), (CGSize { 2, 1 }));
    EXPECT_EQ(markedImage(UIImageOrientation::right, 2)->size(), (CGSize { 1, 2 }));
    EXPECT_EQ(markedImage(UIImageOrientation::leftMirrored)->size(), (CGSize { 2, 4 }));
}

// Where the stored top-left (green) pixel lands once drawn upright, for each orientation.
TEST_F(UIImageTest, DrawingShowsEveryOrientationUpright)
{
    // width and height are the upright bitmap's pixel size, greenX and greenY are where the stored
    // green pixel ends up, and topRight is the colour expected at (width − 1, 0).
    struct Case {
        UIImageOrientation orientation;
        std::size_t width, height, greenX, greenY;
        RGBA8 topRight;
    };
    // For down, a half turn maps (x, y) to (3 − x, 1 − y), so green moves from (0, 0) to (3, 1)
    // and the top right shows the stored (0, 1), which is red.
    const Case cases[] = {
        { UIImageOrientation::up, 4, 2, 0, 0, blue },
        { UIImageOrientation::upMirrored, 4, 2, 3, 0, green },
        { UIImageOrientation::down, 4, 2, 3, 1, red },
        { UIImageOrientation::downMirrored, 4, 2, 0, 1, blue },
        { UIImageOrientation::right, 2, 4, 1, 0, green },
        { UIImageOrientation::left, 2, 4, 0, 3, blue },
        { UIImageOrientation::leftMirrored, 2, 4, 0, 0, red },
        { UIImageOrientation::rightMirrored, 2, 4, 1, 3, blue },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        auto drawn = upright(*markedImage(c.orientation));
        ASSERT_TRUE(drawn && drawn->cgImage());
        EXPECT_EQ(drawn->imageOrientation(), UIImageOrientation::up);
        // Size is asserted before any pixelAt, so a wrong size ends the case before pixels are
        // read out of range.
        ASSERT_EQ(drawn->cgImage()->width(), c.width);
        ASSERT_EQ(drawn->cgImage()->height(), c.height);
        EXPECT_EQ(drawn->cgImage()->pixelAt(c.greenX, c.greenY), green);
        EXPECT_EQ(drawn->cgImage()->pixelAt(c.width - 1, 0), c.topRight);
    }
}

TEST_F(UIImageTest, ImageContextAtScaleKeepsScaleAndPixels)
{
    // 10 × 5 points at scale 3 make a 30 × 15 pixel bitmap; the 5 × 5 point fill covers pixels
    // 0–14 on each axis.
    UIGraphicsBeginImageContextWithOptions({ 10, 5 }, Opaque::No, 3);
    auto* context = UIGraphicsGetCurrentContext();
    ASSERT_NE(context, nullptr);
    context->setFillColor({ 0, 0, 1, 0.5 });
    context->fill(CGRect::make(0, 0, 5, 5));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 3);
    EXPECT_EQ(image->size(), (CGSize { 10, 5 }));
    EXPECT_EQ(image->cgImage()->width(), 30u);
    // (14, 14) is the last pixel inside the fill and (15, 0) the first outside. Half alpha gives
    // 127.5, hence 128 within 1, and blue reads 255 beside it, so pixelAt reports colour not
    // premultiplied by alpha.
    RGBA8 halfBlue = image->cgImage()->pixelAt(14, 14);
    EXPECT_EQ(halfBlue.b, 255);
    EXPECT_NEAR(halfBlue.a, 128, 1);
    EXPECT_EQ(image->cgImage()->pixelAt(15, 0).a, 0);
}

TEST_F(UIImageTest, ImageContextWithoutPixelsGivesNoImage)
{
    // A zero width gives no context and no image.
    UIGraphicsBeginImageContextWithOptions({ 0, 10 }, Opaque::No, 1);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIGraphicsEndImageContext();
    UIGraphicsEndImageContext(); // unbalanced: harmless
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
}

TEST_F(UIImageTest, JPEGRoundTripKeepsSizeColourAndOrientation)
{
    // The JPEG keeps the right orientation: the decoded image reports right and stores 4 pixels
    // across, so (3, 1) is still the stored blue, checked with loose bounds because JPEG is lossy.
    auto image = markedImage(UIImageOrientation::right, 1);
    auto jpeg = UIImageJPEGRepresentation(*image, 1.0);
    ASSERT_TRUE(jpeg);
    auto decoded = UIImage::withData(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->imageOrientation(), UIImageOrientation::right);
    EXPECT_EQ(decoded->cgImage()->width(), 4u);
    RGBA8 p = decoded->cgImage()->pixelAt(3, 1);
    EXPECT_LT(p.r, 30);
    EXPECT_GT(p.b, 220);

    // Lower quality gives fewer bytes on a real picture.
    auto big = CGContext::createBitmap(256, 256, Opaque::Yes);
    for (int i = 0; i < 64; ++i) {
        // Channels cycle with periods 7, 5 and 3; for i = 8 the fill is (1/7, 3/5, 2/3).
        big->setFillColor({ (i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0, 1 });
        // x steps by 4 and y by 3 modulo 256, so i = 10 puts a 40 × 17 rectangle at (40, 30). The
        // overlapping colours give the encoder detail to drop at low quality.
        big->fill(CGRect::make(i * 4, i * 3 % 256, 40, 17));
    }
    auto bigImage = UIImage::create(big->makeImage());
    EXPECT_LT(UIImageJPEGRepresentation(*bigImage, 0.2)->size(), UIImageJPEGRepresentation(*bigImage, 1.0)->size());
}

TEST_F(UIImageTest, PNGRoundTripKeepsTranslucencyAndStoresUpright)
{
    // One pixel at quarter alpha in a transparent 3 × 2 context. 0.25 × 255 is 63.75, so alpha is
    // checked as 64 within 1, red as 255 and green as 128; an unfilled pixel keeps alpha 0.
    UIGraphicsBeginImageContextWithOptions({ 3, 2 }, Opaque::No, 1);
    UIGraphicsGetCurrentContext()->setFillColor({ 1, 0.5, 0, 0.25 });
    UIGraphicsGetCurrentContext()->fill(CGRect::make(0, 0, 1, 1));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto png = UIImagePNGRepresentation(*image);
    ASSERT_TRUE(png);
    auto decoded = UIImage::withData(*png);
    ASSERT_TRUE(decoded);
    RGBA8 p = decoded->cgImage()->pixelAt(0, 0);
    EXPECT_NEAR(p.a, 64, 1);
    EXPECT_NEAR(p.r, 255, 4);
    EXPECT_NEAR(p.g, 128, 6);
    EXPECT_EQ(decoded->cgImage()->pixelAt(2, 1).a, 0);

    // The PNG is written upright: a left-oriented 4 × 2 comes back as an up 2 × 4 with green at
    // (0, 3), the place the orientation table gives for left.
    auto sideways = UIImagePNGRepresentation(*markedImage(UIImageOrientation::left));
    auto back = UIImage::withData(*sideways);
    EXPECT_EQ(back->imageOrientation(), UIImageOrientation::up);
    EXPECT_EQ(back->size(), (CGSize { 2, 4 }));
    EXPECT_EQ(back->cgImage()->pixelAt(0, 3), green);
}

TEST_F(UIImageTest, NamedImagesComeFromTheImagesFolderWithTheirScale)
{
    QuillTesting::TemporaryDirectory folder;
    std::filesystem::create_directories(folder.path() / "Images");
    auto png = UIImagePNGRepresentation(*markedImage(UIImageOrientation::up));
    auto write = [&](const std::filesystem::path& path) {
        // The stream is a temporary, so it is closed at the end of this statement and each file is
        // complete before named reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    };
    write(folder.path() / "Images" / "icon@2x.png");
    write(folder.path() / "Images" / "plain.png");
    write(folder.path() / "loose@3x.png");

    // The @2x suffix sets scale 2, so 4 × 2 pixels give 2 × 1 points. A name without a suffix
    // loads at scale 1, and loose@3x is found outside the Images folder at scale 3.
    auto icon = UIImage::named("icon", folder.path());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->scale(), 2);
    EXPECT_EQ(icon->size(), (CGSize { 2, 1 }));
    EXPECT_EQ(UIImage::named("icon", folder.path()), icon); // cached
    EXPECT_EQ(UIImage::named("plain", folder.path())->scale(), 1);
    EXPECT_EQ(UIImage::named("loose", folder.path())->scale(), 3);
    EXPECT_EQ(UIImage::named("missing", folder.path()), nullptr);
    // Refused even though Images/plain.png exists.
    EXPECT_EQ(UIImage::named("../Images/plain", folder.path()), nullptr);
    EXPECT_EQ(UIImage::named("", folder.path()), nullptr);
}

TEST_F(UIImageTest, RenderingModeMakesANewImageOverTheSameBitmap)
{
    auto image = markedImage(UIImageOrientation::up);
    // The copy has its own rendering mode but shares the original's CGImage pointer; the original
    // stays automatic.
    auto templated = image->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(templated->renderingMode(), UIImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(image->renderingMode(), UIImageRenderingMode::automatic);
    EXPECT_EQ(templated->cgImage(), image->cgImage());
}

TEST_F(UIImageTest, SystemFontIsTheInstalledFamily)
{
    auto font = UIFont::boldSystemFont(32);
    EXPECT_EQ(font->familyName(), "DejaVu Sans");
    EXPECT_EQ(font->pointSize(), 32);
    EXPECT_EQ(font->weight(), UIFontWeight::bold);
    // 32 × 1.164 is about 37.2, checked within 2; the descender is negative, below the baseline.
    EXPECT_NEAR(font->lineHeight(), 32 * 1.164, 2.0); // DejaVu Sans: ascent 0.928 + descent 0.236 em
    EXPECT_LT(font->descender(), 0);
    // named gives a font for an installed family and null for an unknown one.
    EXPECT_TRUE(UIFont::named("DejaVu Sans Mono", 12));
    EXPECT_FALSE(UIFont::named("No Such Family Anywhere", 12));
    EXPECT_EQ(font->withSize(16)->pointSize(), 16);
}

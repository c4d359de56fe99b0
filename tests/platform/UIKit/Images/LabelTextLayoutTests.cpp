// Multi-line and attributed labels: wrapping, line limits, inline images, and
// that what is measured is what is drawn (pixels read back at the screen's scale).
#include "QuillTest.h"
#include "ViewSnapshot.h"
#include "UIKit/NSAttributedString.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewRendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace UIKit;
using CoreGraphics::RGBA8;
using QuillTesting::snapshot;

namespace {

class LabelTextLayoutTest : public QuillTesting::QuillTest {
protected:
    // Pixels per point of every snapshot (the main screen's scale).
    const double scale = UIScreen::main().scale();
    const std::shared_ptr<UIFont> font = UIFont::systemFont(17);
    const std::string paragraph = "The quick brown fox jumps over the lazy dog while the cat watches from the warm windowsill";
};

// The box, in pixels, around the pixels that `match` picks.
struct PixelBox {
    long minX = LONG_MAX, minY = LONG_MAX, maxX = -1, maxY = -1, count = 0;
};
PixelBox box(const CoreGraphics::CGImage& image, const std::function<bool(RGBA8)>& match)
{
    PixelBox found;
    for (std::size_t y = 0; y < image.height(); ++y)
        for (std::size_t x = 0; x < image.width(); ++x)
            if (match(image.pixelAt(x, y))) {
                found.minX = std::min(found.minX, long(x));
                found.maxX = std::max(found.maxX, long(x));
                found.minY = std::min(found.minY, long(y));
                found.maxY = std::max(found.maxY, long(y));
                ++found.count;
            }
    return found;
}
bool dark(RGBA8 p) { return p.a > 0 && p.r < 110 && p.g < 110 && p.b < 110; }
bool isRed(RGBA8 p) { return p.a > 200 && p.r > 200 && p.g < 60 && p.b < 60; }

// Rows of pixels holding ink, counted as separate bands (one per drawn line).
int inkBands(const CoreGraphics::CGImage& image)
{
    int bands = 0;
    bool inBand = false;
    for (std::size_t y = 0; y < image.height(); ++y) {
        bool any = false;
        for (std::size_t x = 0; x < image.width() && !any; ++x)
            any = dark(image.pixelAt(x, y));
        if (any && !inBand)
            ++bands;
        inBand = any;
    }
    return bands;
}

std::shared_ptr<UILabel> whiteLabel(CGRect frame, std::shared_ptr<UIFont> font)
{
    auto label = UILabel::create(frame);
    label->setBackgroundColor(UIColor::white());
    label->setFont(std::move(font));
    return label;
}

std::shared_ptr<UIImage> solidRed(CGSize size)
{
    return UIGraphicsImageRenderer::create(size)->image([&](UIGraphicsImageRendererContext& context) {
        context.cgContext().setFillColor({ 1, 0, 0, 1 });
        context.fill(CGRect::make(0, 0, size.width, size.height));
    });
}

} // namespace

TEST_F(LabelTextLayoutTest, TextWrapsAtTheLabelsWidthIntoWholeLines)
{
    auto label = whiteLabel(CGRect::make(0, 0, 200, 400), font);
    label->setNumberOfLines(0);
    label->setText(paragraph);

    CGSize oneLine = sizeOfText(paragraph, *font);
    ASSERT_GT(oneLine.width, 600); // the paragraph needs several 200-point lines
    CGSize fitted = label->sizeThatFits({ 200, 10000 });
    EXPECT_LE(fitted.width, 200);
    EXPECT_GT(fitted.width, 150);
    const long lines = std::lround(fitted.height / font->lineHeight());
    EXPECT_GE(lines, 4);
    EXPECT_NEAR(fitted.height, lines * font->lineHeight(), 1);
    // Unlimited width: one line, as wide as the text.
    EXPECT_NEAR(label->sizeThatFits({ 0, 0 }).width, std::ceil(oneLine.width), 1);

    auto image = snapshot(*label)->cgImage();
    EXPECT_EQ(inkBands(*image), lines);
    auto ink = box(*image, dark);
    EXPECT_LT(ink.maxX, long(200 * scale));
    // The block is centred vertically: its ink lies within the measured height around the middle.
    const double top = (400 - fitted.height) / 2 * scale;
    EXPECT_GE(ink.minY, long(top));
    EXPECT_LE(ink.maxY, long(top + fitted.height * scale));

    // A word wider than the line is broken inside the word rather than cut off.
    label->setText("Supercalifragilisticexpialidocious-and-more");
    label->setFrame(CGRect::make(0, 0, 120, 200));
    auto broken = snapshot(*label)->cgImage();
    EXPECT_GE(inkBands(*broken), 2);
    EXPECT_LT(box(*broken, dark).maxX, long(120 * scale));
}

TEST_F(LabelTextLayoutTest, NumberOfLinesCutsTheTextAtTheLastAllowedLine)
{
    auto unlimited = whiteLabel(CGRect::make(0, 0, 200, 300), font);
    unlimited->setNumberOfLines(0);
    unlimited->setText(paragraph);
    CGSize full = unlimited->sizeThatFits({ 200, 10000 });

    auto label = whiteLabel(CGRect::make(0, 0, 200, 300), font);
    label->setNumberOfLines(2);
    label->setText(paragraph);
    CGSize two = label->sizeThatFits({ 200, 10000 });
    EXPECT_NEAR(two.height, 2 * font->lineHeight(), 1);
    EXPECT_LT(two.height, full.height);

    auto image = snapshot(*label)->cgImage();
    EXPECT_EQ(inkBands(*image), 2);
    auto ink = box(*image, dark);
    const double top = (300 - two.height) / 2 * scale;
    EXPECT_GE(ink.minY, long(top));
    EXPECT_LE(ink.maxY, long(top + two.height * scale));

    // The cut line is not the open text's second line: it ends early with an ellipsis.
    auto open = whiteLabel(CGRect::make(0, 0, 200, full.height), font);
    open->setNumberOfLines(0);
    open->setText(paragraph);
    auto openImage = snapshot(*open)->cgImage();
    auto lineInk = [&](const CoreGraphics::CGImage& picture, double blockTop, int line) {
        long count = 0;
        for (long y = long((blockTop + line * font->lineHeight()) * scale); y < long((blockTop + (line + 1) * font->lineHeight()) * scale); ++y)
            for (std::size_t x = 0; x < picture.width(); ++x)
                count += dark(picture.pixelAt(x, std::size_t(y)));
        return count;
    };
    const double cutTop = (300 - two.height) / 2;
    EXPECT_NEAR(double(lineInk(*image, cutTop, 0)), double(lineInk(*openImage, 0, 0)), 0.02 * double(lineInk(*openImage, 0, 0)));
    EXPECT_NE(lineInk(*image, cutTop, 1), lineInk(*openImage, 0, 1));

    // One line by default: an overlong single line is cut at the width, never wrapped.
    auto single = whiteLabel(CGRect::make(0, 0, 200, 100), font);
    single->setText(paragraph);
    EXPECT_EQ(inkBands(*snapshot(*single)->cgImage()), 1);
}

TEST_F(LabelTextLayoutTest, AttachmentImageTakesItsPlaceInTheLineOnTheBaseline)
{
    auto attachment = NSTextAttachment::create();
    attachment->setImage(solidRed({ 20, 20 }));
    NSAttributedString text("AB");
    text.append(NSAttributedString(attachment));
    text.append(NSAttributedString("CD"));
    EXPECT_EQ(text.string(), std::string("AB") + NSAttributedString::attachmentCharacter + "CD");

    // The image's width joins the line's: "AB" + 20 points + "CD".
    CGSize measured = sizeOfAttributedText(text, *font, INFINITY);
    CGSize ab = sizeOfText("AB", *font), cd = sizeOfText("CD", *font);
    EXPECT_NEAR(measured.width, ab.width + 20 + cd.width, 1);
    // The image sits on the baseline and rises above the font's ascent: the line grows to hold it.
    const double ascent = std::max<double>(font->ascender(), 20);
    EXPECT_NEAR(measured.height, ascent - font->descender(), 0.5);

    auto label = whiteLabel(CGRect::make(0, 0, std::ceil(measured.width), std::ceil(measured.height)), font);
    label->setAttributedText(text);
    EXPECT_EQ(label->text(), text.string());
    EXPECT_EQ(label->intrinsicContentSize(), (CGSize { std::ceil(measured.width), std::ceil(measured.height) }));
    auto image = snapshot(*label)->cgImage();

    // The image: 20 x 20 points right after "AB", its bottom on the baseline.
    auto picture = box(*image, isRed);
    const double blockTop = (std::ceil(measured.height) - measured.height) / 2;
    const double baseline = blockTop + ascent;
    EXPECT_NEAR(picture.minX / scale, ab.width, 0.7);
    EXPECT_NEAR((picture.maxX + 1) / scale, ab.width + 20, 0.7);
    EXPECT_NEAR((picture.maxY + 1) / scale, baseline, 0.7);
    EXPECT_NEAR((picture.maxY - picture.minY + 1) / scale, 20, 0.5);

    // The text flows around it: ink left of the image and right of it, none inside.
    auto letters = box(*image, dark);
    EXPECT_LT(letters.minX, picture.minX);
    EXPECT_GT(letters.maxX, picture.maxX);
    for (long y = picture.minY; y <= picture.maxY; ++y)
        for (long x = picture.minX + 1; x < picture.maxX; ++x)
            ASSERT_TRUE(isRed(image->pixelAt(std::size_t(x), std::size_t(y)))) << x << "," << y;

    // An image taller than the line makes the line taller, on measuring and drawing alike.
    auto tall = NSTextAttachment::create();
    tall->setImage(solidRed({ 10, 60 }));
    NSAttributedString tallText("x");
    tallText.append(NSAttributedString(tall));
    CGSize tallSize = sizeOfAttributedText(tallText, *font, INFINITY);
    EXPECT_GE(tallSize.height, 60);
    auto tallLabel = whiteLabel(CGRect::make(0, 0, 100, std::ceil(tallSize.height)), font);
    tallLabel->setAttributedText(tallText);
    auto tallPicture = box(*snapshot(*tallLabel)->cgImage(), isRed);
    EXPECT_NEAR((tallPicture.maxY - tallPicture.minY + 1) / scale, 60, 0.5);
    EXPECT_GE(tallPicture.minY, 0);
}

TEST_F(LabelTextLayoutTest, MeasuredSizeIsTheSizeTheTextIsDrawnIn)
{
    // Mixed fonts and an inline image, wrapped at 180 points.
    auto attachment = NSTextAttachment::create();
    attachment->setImage(solidRed({ 16, 16 }));
    NSAttributedString text("First fav description ", { std::nullopt, UIFont::boldSystemFont(22) });
    text.append(NSAttributedString(attachment));
    text.append(NSAttributedString(" and the second, longer part of the description"));

    auto probe = whiteLabel(CGRect::make(0, 0, 180, 10), font);
    probe->setNumberOfLines(0);
    probe->setAttributedText(text);
    CGSize fitted = probe->sizeThatFits({ 180, 10000 });
    ASSERT_GT(fitted.height, 2 * font->lineHeight());

    // Drawn in a label of exactly that size, inside a much larger white canvas:
    // the ink fills the measured box and nothing is lost to the clip.
    auto canvas = UIView::create(CGRect::make(0, 0, 400, 400));
    canvas->setBackgroundColor(UIColor::white());
    auto exact = whiteLabel(CGRect::make(50, 50, fitted.width, fitted.height), font);
    exact->setNumberOfLines(0);
    exact->setAttributedText(text);
    canvas->addSubview(exact);
    auto roomy = whiteLabel(CGRect::make(0, 0, fitted.width, fitted.height + 200), font);
    roomy->setNumberOfLines(0);
    roomy->setAttributedText(text);

    auto exactInk = box(*snapshot(*canvas)->cgImage(), [](RGBA8 p) { return dark(p) || isRed(p); });
    auto roomyInk = box(*snapshot(*roomy)->cgImage(), [](RGBA8 p) { return dark(p) || isRed(p); });
    ASSERT_GT(exactInk.count, 0);
    // The same ink in the exact label as in a label with room to spare: nothing was clipped.
    EXPECT_EQ(exactInk.count, roomyInk.count);
    EXPECT_EQ(exactInk.maxX - exactInk.minX, roomyInk.maxX - roomyInk.minX);
    EXPECT_EQ(exactInk.maxY - exactInk.minY, roomyInk.maxY - roomyInk.minY);
    // And it reaches the measured box's edges: the last line sits in the last line's band.
    EXPECT_GE(exactInk.minX, long(50 * scale));
    EXPECT_LE(exactInk.maxX, long((50 + fitted.width) * scale));
    EXPECT_GE(exactInk.minY, long(50 * scale));
    EXPECT_LE(exactInk.maxY, long((50 + fitted.height) * scale));
    EXPECT_GT(exactInk.maxX, long((50 + fitted.width - 12) * scale));
    EXPECT_GT(exactInk.maxY, long((50 + fitted.height - font->lineHeight()) * scale));
}

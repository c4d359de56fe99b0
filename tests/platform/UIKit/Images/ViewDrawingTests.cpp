/*
 * Draws views off screen into bitmaps and checks their pixels: the image renderer's scale, a label
 * that shrinks its font to fit, a layer shadow outside a clip, whole view trees with hidden, faded
 * and clipped views, image-view content modes, button states and tinting, and a navigation bar's
 * title and back button. snapshot renders at the main screen's scale, which these tests expect to
 * be 3, so point coordinates are tripled there. drawnAtScaleOne and renderers made with scale 1
 * give one pixel per point. ink and pixels turn a bitmap into numbers to check: the box around the
 * dark pixels, and counts of matching pixels inside and outside a rectangle.
 */
#include "QuartzCore/CALayer.h"
#include "QuillTest.h"
#include "ViewSnapshot.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIWindow.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewRendering.h"

#include <gtest/gtest.h>

#include <functional>

using namespace UIKit;
using CoreGraphics::RGBA8;
using QuillTesting::snapshot;

namespace {

class ViewDrawingTest : public QuillTesting::QuillTest { };

// Starts inverted, with the mins at SIZE_MAX and the maxes at 0, so the first dark pixel sets all
// four. With count 0 the min stays above the max and the box means nothing.
struct InkBox {
    std::size_t minX = SIZE_MAX, minY = SIZE_MAX, maxX = 0, maxY = 0, count = 0;
};

// The box around dark pixels.
InkBox ink(const CoreGraphics::CGImage& image)
{
    InkBox box;
    for (std::size_t y = 0; y < image.height(); ++y)
        for (std::size_t x = 0; x < image.width(); ++x) {
            auto p = image.pixelAt(x, y);
            // Dark means visible with every channel under 100; fully transparent pixels are
            // skipped whatever their colour.
            if (p.a > 0 && p.r < 100 && p.g < 100 && p.b < 100) {
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
                ++box.count;
            }
        }
    return box;
}

std::shared_ptr<UILabel> clockLabel(const std::string& text)
{
    // 200 × 60 points, white behind bold 32-point black text; with a minimum scale factor of 0.5
    // the font may shrink to 16 and no further.
    auto label = UILabel::create(CGRect::make(0, 0, 200, 60));
    label->setBackgroundColor(UIColor::white());
    label->setFont(UIFont::boldSystemFont(32));
    label->setTextAlignment(NSTextAlignment::center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    label->setTextColor(UIColor::black());
    label->setText(text);
    return label;
}

// A view tree drawn at scale 1.
CoreGraphics::CGImageRef drawnAtScaleOne(UIView& view)
{
    // Scale 1 makes pixel coordinates equal point coordinates, and the non-opaque bitmap leaves
    // undrawn pixels at alpha 0.
    return UIGraphicsImageRenderer::create(view.bounds().size, { 1, CoreGraphics::Opaque::No })
        ->image([&](UIGraphicsImageRendererContext& c) { renderInContext(view, c.cgContext()); })
        ->cgImage();
}

std::shared_ptr<UIImage> solidImage(CGSize size, CoreGraphics::CGColor colour)
{
    // At scale 1, so the image's pixels match its point size.
    UIGraphicsBeginImageContextWithOptions(size, CoreGraphics::Opaque::No, 1);
    UIGraphicsGetCurrentContext()->setFillColor(colour);
    UIGraphicsGetCurrentContext()->fill(CGRect::make(0, 0, size.width, size.height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// How many pixels inside `area` satisfy `test`, and how many outside it.
struct Count {
    std::size_t inside = 0, outside = 0;
};
Count pixels(const CoreGraphics::CGImage& image, CGRect area, const std::function<bool(RGBA8)>& test)
{
    Count count;
    for (std::size_t y = 0; y < image.height(); ++y)
        for (std::size_t x = 0; x < image.width(); ++x) {
            if (!test(image.pixelAt(x, y)))
                continue;
            // A pixel counts as inside when its centre, x + 0.5, lies within the area, edges
            // included. For an area from 10 to 20, pixel 9 (centre 9.5) is outside, 19 (19.5) is
            // inside and 20 (20.5) is outside.
            bool in = x + 0.5 >= area.minX() && x + 0.5 <= area.maxX() && y + 0.5 >= area.minY() && y + 0.5 <= area.maxY();
            ++(in ? count.inside : count.outside);
        }
    return count;
}

} // namespace

TEST_F(ViewDrawingTest, RendererDrawsAtTheScreenScale)
{
    // With no scale given, the renderer takes the main screen's, so 200 × 60 points become 600 ×
    // 180 pixels.
    EXPECT_EQ(UIScreen::main().scale(), 3);
    auto image = UIGraphicsImageRenderer::create({ 200, 60 })->image([](UIGraphicsImageRendererContext& context) {
        context.cgContext().setFillColor({ 0, 1, 0, 1 });
        context.fill(CGRect::make(0, 0, 100, 60));
    });
    ASSERT_TRUE(image->cgImage());
    EXPECT_EQ(image->size(), (CGSize { 200, 60 }));
    EXPECT_EQ(image->scale(), 3);
    EXPECT_EQ(image->cgImage()->width(), 600u);
    EXPECT_EQ(image->cgImage()->height(), 180u);
    // The green fill covers points 0–100, which are pixels 0–299, so 299 is green and 300 is
    // untouched and transparent.
    EXPECT_EQ(image->cgImage()->pixelAt(299, 90), (RGBA8 { 0, 255, 0, 255 }));
    EXPECT_EQ(image->cgImage()->pixelAt(300, 90).a, 0);

    // A zero-width renderer gives an image without a bitmap, even with no drawing block.
    EXPECT_FALSE(UIGraphicsImageRenderer::create({ 0, 60 })->image(nullptr)->cgImage());
}

TEST_F(ViewDrawingTest, ClockLabelShrinksToFitAndCentresItsText)
{
    auto label = clockLabel("Dec 13, 9:41:05 AM");
    auto font = label->fittingFont();
    // At 32 points the text is wider than 200, so the fitting font shrinks, but not below 16, half
    // of 32, and the text then fits.
    EXPECT_LT(font->pointSize(), 32);
    EXPECT_GE(font->pointSize(), 16);
    EXPECT_LE(sizeOfText("Dec 13, 9:41:05 AM", *font).width, 200);

    auto image = snapshot(*label);
    auto box = ink(*image->cgImage());
    // Requires real text before the centring checks, which would mean nothing on a box around a
    // few stray pixels.
    ASSERT_GT(box.count, 500u);
    // Centred both ways within a pixel or two; white around the text.
    EXPECT_NEAR(double(box.minX), double(599 - box.maxX), 6);
    EXPECT_NEAR(double(box.minY), double(179 - box.maxY), 24); // glyph ink sits above the descender room
    EXPECT_EQ(image->cgImage()->pixelAt(0, 0), (RGBA8 { 255, 255, 255, 255 }));

    // A short text keeps the full size.
    EXPECT_EQ(clockLabel("00:05")->fittingFont()->pointSize(), 32);
}

TEST_F(ViewDrawingTest, TextThatStillDoesNotFitIsCutAtHalfSize)
{
    auto label = clockLabel("A very long line of text that cannot fit in two hundred points");
    // Even at the 16-point floor this text is too wide; the drawing is still expected to stay
    // within the 600-pixel width.
    EXPECT_EQ(label->fittingFont()->pointSize(), 16);
    auto box = ink(*snapshot(*label)->cgImage());
    ASSERT_GT(box.count, 0u);
    EXPECT_LT(box.maxX, 600u);
    EXPECT_GE(box.minX, 0u);
}

TEST_F(ViewDrawingTest, AViewsLayerShadowFallsOutsideItsOwnClip)
{
    auto canvas = UIView::create(CGRect::make(0, 0, 80, 80));
    canvas->setBackgroundColor(UIColor::white());
    auto card = UIView::create(CGRect::make(20, 20, 40, 40));
    card->setBackgroundColor(UIColor(1, 0, 0, 1));
    card->setClipsToBounds(true); // clips its content, not its shadow
    card->layer()->setShadowColor(CoreGraphics::CGColor { 0, 0, 0, 1 });
    card->layer()->setShadowOpacity(0.5);
    card->layer()->setShadowOffset({ 6, 6 });
    canvas->addSubview(card);
    auto image = snapshot(*canvas)->cgImage();
    // Converts points to pixels at scale 3.
    auto at = [&](double x, double y) { return image->pixelAt(std::size_t(x * 3), std::size_t(y * 3)); };
    // The card spans points 20–60, and its shadow, offset by 6, spans 26–66.
    EXPECT_EQ(at(40, 40), (RGBA8 { 255, 0, 0, 255 }));      // the card over its shadow
    auto shade = at(63, 63);                                   // right of and below the card
    // Black at opacity 0.5 over white gives 127.5 in each channel, so red is near 128 and green
    // equals it.
    EXPECT_NEAR(shade.r, 128, 2);
    EXPECT_EQ(shade.r, shade.g);
    // x 63 is within the shadow's 26–66, but y 23 is above it; (17, 40) is left of both the card
    // and the shadow.
    EXPECT_EQ(at(63, 23), (RGBA8 { 255, 255, 255, 255 }));  // above the offset shadow
    EXPECT_EQ(at(17, 40), (RGBA8 { 255, 255, 255, 255 }));

    // No opacity, no shadow (the default).
    card->layer()->setShadowOpacity(0);
    EXPECT_EQ(snapshot(*canvas)->cgImage()->pixelAt(63 * 3, 63 * 3), (RGBA8 { 255, 255, 255, 255 }));
}

TEST_F(ViewDrawingTest, ViewTreesPaintBackgroundsSubviewsAndLayers)
{
    auto root = UIView::create(CGRect::make(0, 0, 20, 20));
    root->setBackgroundColor(UIColor(0, 0, 1, 1));
    auto child = UIView::create(CGRect::make(10, 0, 10, 10));
    child->setBackgroundColor(UIColor(1, 0, 0, 1));
    // In root coordinates the grandchild spans 15–25 by 5–15. Its parent clips it to 10–20 by
    // 0–10, so (17, 7) shows green and (17, 12) shows the root's blue.
    auto grandchild = UIView::create(CGRect::make(5, 5, 10, 10)); // sticks out of its clipping parent
    grandchild->setBackgroundColor(UIColor(0, 1, 0, 1));
    child->setClipsToBounds(true);
    child->addSubview(grandchild);
    root->addSubview(child);
    auto hidden = UIView::create(CGRect::make(0, 0, 5, 5));
    hidden->setBackgroundColor(UIColor::white());
    hidden->setHidden(true);
    root->addSubview(hidden);
    auto faded = UIView::create(CGRect::make(0, 10, 10, 10));
    faded->setBackgroundColor(UIColor::white());
    // Half-transparent white over blue gives red about 128 with blue at 255, as checked at (2,
    // 15).
    faded->setAlpha(0.5);
    root->addSubview(faded);
    auto layer = QuartzCore::CALayer::create();
    layer->setFrame(CGRect::make(12, 12, 4, 4));
    layer->setBackgroundColor(CoreGraphics::CGColor { 1, 1, 0, 1 });
    // A bare CALayer added to the root's layer is drawn as well, at 12–16 on both axes, where (13,
    // 13) reads yellow.
    root->layer()->addSublayer(layer);

    auto renderer = UIGraphicsImageRenderer::create({ 20, 20 }, { 1, CoreGraphics::Opaque::No });
    auto bitmap = renderer->image([&](UIGraphicsImageRendererContext& c) { renderInContext(*root, c.cgContext()); })->cgImage();
    EXPECT_EQ(bitmap->pixelAt(2, 2), (RGBA8 { 0, 0, 255, 255 }));   // hidden child shows nothing
    EXPECT_EQ(bitmap->pixelAt(12, 2), (RGBA8 { 255, 0, 0, 255 }));
    EXPECT_EQ(bitmap->pixelAt(17, 7), (RGBA8 { 0, 255, 0, 255 }));
    EXPECT_EQ(bitmap->pixelAt(17, 12), (RGBA8 { 0, 0, 255, 255 })); // clipped part of the grandchild
    EXPECT_EQ(bitmap->pixelAt(13, 13), (RGBA8 { 255, 255, 0, 255 }));
    auto half = bitmap->pixelAt(2, 15);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_EQ(half.b, 255);
}

TEST_F(ViewDrawingTest, ImageViewPlacesItsImageByContentMode)
{
    auto bounds = CGRect::make(0, 0, 100, 50);
    // Bounds 100 × 50 and a 20 × 20 image. Aspect fit scales by the smaller ratio, 2.5, to 50 × 50
    // centred at x 25. Aspect fill scales by the larger, 5, to 100 × 100 at y −25. Center places
    // it at ((100 − 20) / 2, (50 − 20) / 2) = (40, 15). Scale to fill takes the bounds.
    EXPECT_EQ(UIImageView::imageRect(UIViewContentMode::scaleAspectFit, bounds, { 20, 20 }), CGRect::make(25, 0, 50, 50));
    EXPECT_EQ(UIImageView::imageRect(UIViewContentMode::scaleAspectFill, bounds, { 20, 20 }), CGRect::make(0, -25, 100, 100));
    EXPECT_EQ(UIImageView::imageRect(UIViewContentMode::center, bounds, { 20, 20 }), CGRect::make(40, 15, 20, 20));
    EXPECT_EQ(UIImageView::imageRect(UIViewContentMode::scaleToFill, bounds, { 20, 20 }), bounds);

    UIGraphicsBeginImageContextWithOptions({ 2, 2 }, CoreGraphics::Opaque::Yes, 1);
    UIGraphicsGetCurrentContext()->setFillColor({ 1, 0, 0, 1 });
    UIGraphicsGetCurrentContext()->fill(CGRect::make(0, 0, 2, 2));
    auto red = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto view = UIImageView::create(red);
    // The intrinsic size is the image's 2 × 2 points. Centred in 10 × 10, the image covers 4–6, so
    // (5, 5) is red and (1, 1) is left transparent.
    EXPECT_EQ(view->intrinsicContentSize(), (CGSize { 2, 2 }));
    view->setFrame(CGRect::make(0, 0, 10, 10));
    view->setContentMode(UIViewContentMode::center);
    auto bitmap = UIGraphicsImageRenderer::create({ 10, 10 }, { 1, CoreGraphics::Opaque::No })
                      ->image([&](UIGraphicsImageRendererContext& c) { renderInContext(*view, c.cgContext()); })
                      ->cgImage();
    EXPECT_EQ(bitmap->pixelAt(5, 5), (RGBA8 { 255, 0, 0, 255 }));
    EXPECT_EQ(bitmap->pixelAt(1, 1).a, 0);
}

TEST_F(ViewDrawingTest, ButtonDrawsTheTitleAndImageOfItsState)
{
    auto button = UIButton::create(CGRect::make(0, 0, 120, 40));
    button->setBackgroundColor(UIColor::white());
    button->setImage(solidImage({ 10, 10 }, { 1, 0, 0, 1 }), UIControl::State::normal);
    button->setTitle("Go", UIControl::State::normal);
    button->setTitleColor(UIColor::black(), UIControl::State::normal);
    button->setTitleColor(UIColor(0, 0.5, 0, 1), UIControl::State::selected);
    button->setTitleFont(UIFont::boldSystemFont(20));
    auto black = [](RGBA8 p) { return p.r < 80 && p.g < 80 && p.b < 80; };
    auto green = [](RGBA8 p) { return p.r < 60 && p.g > 100 && p.b < 60; };

    // Image then title, centred together; the ink of the title stays in its rectangle.
    CGRect content = button->contentRectForBounds(button->bounds());
    CGRect image = button->imageRectForContentRect(content), title = button->titleRectForContentRect(content);
    // In the 40-point height the 10-point image is centred at y 15. The title starts where the
    // image ends, and the pair is centred on x 60, half of the 120-point width.
    EXPECT_EQ(image.size, (CGSize { 10, 10 }));
    EXPECT_EQ(image.minY(), 15);
    EXPECT_EQ(title.minX(), image.maxX());
    EXPECT_NEAR(image.minX() + (title.maxX() - image.minX()) / 2, 60, 0.5);
    auto normal = drawnAtScaleOne(*button);
    EXPECT_EQ(normal->pixelAt(std::size_t(image.midX()), std::size_t(image.midY())), (RGBA8 { 255, 0, 0, 255 }));
    auto ink = pixels(*normal, title, black);
    EXPECT_GT(ink.inside, 30u);
    // No dark pixel outside the title rectangle means the title's ink stays in the rectangle the
    // button reports.
    EXPECT_EQ(ink.outside, 0u);

    // The selected state's title colour; a disabled custom button lightens its image.
    button->setSelected(true);
    auto selected = drawnAtScaleOne(*button);
    EXPECT_GT(pixels(*selected, title, green).inside, 30u);
    // Selected draws the title in the selected green, and no black remains anywhere in the bounds.
    EXPECT_EQ(pixels(*selected, button->bounds(), black).inside, 0u);
    button->setSelected(false);
    button->setEnabled(false);
    auto dimmed = drawnAtScaleOne(*button)->pixelAt(std::size_t(image.midX()), std::size_t(image.midY()));
    // Red at 255 with green near 153, which is 0.6 × 255, is the red image lightened 60% of the
    // way to white.
    EXPECT_EQ(dimmed.r, 255);
    EXPECT_NEAR(dimmed.g, 153, 2);

    // Left alignment from the content insets; an image taller than the content shrinks to fit.
    button->setEnabled(true);
    button->setContentHorizontalAlignment(UIControl::ContentHorizontalAlignment::left);
    // The insets read as top, left, bottom, right. 15 above and below leave 10 points, enough for
    // the image at (8, 15); 17 leave only 6, so the image shrinks to 6 × 6 at (8, 17).
    button->setContentEdgeInsets({ 15, 8, 15, 0 });
    EXPECT_EQ(button->imageRectForContentRect(button->contentRectForBounds(button->bounds())), CGRect::make(8, 15, 10, 10));
    button->setContentEdgeInsets({ 17, 8, 17, 0 });
    EXPECT_EQ(button->imageRectForContentRect(button->contentRectForBounds(button->bounds())), CGRect::make(8, 17, 6, 6));
}

TEST_F(ViewDrawingTest, SystemButtonTintsTemplateImagesAndGreysThemWhenDisabled)
{
    auto button = UIButton::create(UIButton::ButtonType::system);
    button->setFrame(CGRect::make(0, 0, 40, 40));
    button->setImage(solidImage({ 20, 20 }, { 0, 0, 0, 1 }), UIControl::State::normal);
    // The black image is drawn in the default tint (0, 122, 255), and then in the tint set on the
    // button.
    EXPECT_EQ(drawnAtScaleOne(*button)->pixelAt(20, 20), (RGBA8 { 0, 122, 255, 255 }));
    button->setTintColor(UIColor(1, 0, 0, 1));
    EXPECT_EQ(drawnAtScaleOne(*button)->pixelAt(20, 20), (RGBA8 { 255, 0, 0, 255 }));
    button->setHighlighted(true);
    // Highlighted drops alpha to about 51, which is 0.2 × 255. Disabled gives a grey with equal
    // red and blue at alpha near 204, which is 0.8 × 255.
    EXPECT_NEAR(drawnAtScaleOne(*button)->pixelAt(20, 20).a, 51, 2);
    button->setEnabled(false);
    auto grey = drawnAtScaleOne(*button)->pixelAt(20, 20);
    EXPECT_EQ(grey.r, grey.b);
    EXPECT_NEAR(grey.a, 204, 2);

    // An image that keeps its colours is not tinted.
    auto original = UIButton::create(UIButton::ButtonType::system);
    original->setFrame(CGRect::make(0, 0, 40, 40));
    // alwaysOriginal keeps the image's own green, so the tint is not applied.
    original->setImage(solidImage({ 20, 20 }, { 0, 1, 0, 1 })->withRenderingMode(UIImageRenderingMode::alwaysOriginal),
        UIControl::State::normal);
    EXPECT_EQ(drawnAtScaleOne(*original)->pixelAt(20, 20), (RGBA8 { 0, 255, 0, 255 }));
}

TEST_F(ViewDrawingTest, NavigationBarDrawsItsTitleAndABackButtonInTheTint)
{
    auto root = UIViewController::create();
    root->navigationItem()->setTitle("Home");
    auto navigation = UINavigationController::create(root);
    auto window = UIWindow::create(CGRect::make(0, 0, 390, 844));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto page = UIViewController::create();
    page->setTitle("Page");
    // Pushing a second controller gives the bar a back button, which the test expects to carry the
    // previous title, Home.
    navigation->pushViewController(page, Animated::No);
    auto& bar = navigation->navigationBar();
    bar->setTintColor(UIColor(1, 0, 0, 1));
    bar->setTitleTextAttributes({ UIColor::black(), UIFont::boldSystemFont(20) });
    // Lays out the window so that the bar, its title rectangle and its back button have frames
    // before they are drawn and measured.
    window->layoutIfNeeded();

    auto drawn = drawnAtScaleOne(*bar);
    auto black = [](RGBA8 p) { return p.r < 80 && p.g < 80 && p.b < 80; };
    auto red = [](RGBA8 p) { return p.r > 200 && p.g < 80 && p.b < 80; };
    auto title = pixels(*drawn, bar->titleRect(), black);
    EXPECT_GT(title.inside, 50u);
    EXPECT_EQ(title.outside, 0u);
    // Centred on x 195, half of the 390-point window width.
    EXPECT_NEAR(bar->titleRect().midX(), 195, 1);
    // The chevron and "Home" in the tint colour, inside the back button only.
    auto back = pixels(*drawn, bar->backButton()->frame(), red);
    EXPECT_GT(back.inside, 50u);
    EXPECT_EQ(back.outside, 0u);
    // The bar's own white, and its hairline at the bottom.
    EXPECT_EQ(drawn->pixelAt(300, 5), (RGBA8 { 255, 255, 255, 255 }));
    EXPECT_LT(drawn->pixelAt(300, 43).r, 255);
}

/*
 * Checks the loading overlay and its animated ball indicator, the helper that strips overlays from
 * a view, the two activity screens, corner and shadow helpers, solid-colour images and named-image
 * lookup. Layout cases add views to a host and call layoutIfNeeded before reading frames;
 * animation cases move time with the fixture's advance. Several cases expect the process to end,
 * matching the message text with EXPECT_DEATH.
 */
#include "Shell/LoadingView.h"
#include "Shell/UIViewHelpers.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UINib.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "CoreGraphics/CGImage.h"
#include "QuillTest.h"

using namespace Quillscope;
using UIKit::CGRect;

namespace {

class LoadingAndHelpersTest : public QuillTesting::QuillTest { };

} // namespace

TEST_F(LoadingAndHelpersTest, ALoadingViewCentresA50PointIndicatorOverABlackVeil)
{
    // A 300 × 200 host: the 50-point indicator is centred at ((300 − 50) / 2, (200 − 50) / 2) =
    // (125, 75).
    auto host = UIKit::UIView::create(CGRect::make(0, 0, 300, 200));
    auto overlay = LoadingView::create();
    overlay->setFrame(host->bounds());
    host->addSubview(overlay);
    host->layoutIfNeeded();
    auto indicator = overlay->indicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->frame(), CGRect::make(125, 75, 50, 50));
    // The veil is black at 30% alpha.
    EXPECT_EQ(overlay->backgroundColor(), UIKit::UIColor::black().withAlphaComponent(0.3));
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->color(), UIKit::UIColor::named("navTintColor"));
    EXPECT_EQ(indicator->padding(), 0);

    // It follows whatever area the overlay covers.
    overlay->setFrame(CGRect::make(0, 0, 100, 400));
    host->layoutIfNeeded();
    // After the resize the centre is recomputed: ((100 − 50) / 2, (400 − 50) / 2) = (25, 175).
    EXPECT_EQ(indicator->frame(), CGRect::make(25, 175, 50, 50));
}

TEST_F(LoadingAndHelpersTest, TheScalingBallsAnimateOnTheRunLoopsClock)
{
    // The overlay sits in a shown key window, and only advance moves time forward here.
    auto window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    window->makeKeyAndVisible();
    auto overlay = LoadingView::create();
    window->addSubview(overlay);
    auto indicator = overlay->indicator();
    // After 0.5 s the scales are 0.5, 0.3 and 0.1. The numbers fit each ball lagging 0.2 s behind
    // the one before it.
    advance(0.5);
    auto balls = indicator->balls();
    ASSERT_EQ(balls.size(), 3u);
    EXPECT_NEAR(balls[0].scale, 0.5, 1e-9);
    EXPECT_NEAR(balls[1].scale, 0.3, 1e-9);
    EXPECT_NEAR(balls[2].scale, 0.1, 1e-9);
    EXPECT_GT(balls[2].opacity, balls[0].opacity); // younger balls are more opaque
    // Clearing the flag first shows that the 0.1 s step alone marked the indicator for redrawing.
    indicator->clearNeedsDisplay();
    advance(0.1);
    EXPECT_TRUE(indicator->needsDisplay()); // redrawn as time passes
    EXPECT_NEAR(indicator->balls()[0].scale, 0.6, 1e-9);
    advance(0.5);
    // At 1.1 s in all, ball 0 has wrapped round to 0.1.
    EXPECT_NEAR(indicator->balls()[0].scale, 0.1, 1e-9); // the next cycle
}

TEST_F(LoadingAndHelpersTest, RemoveLoadingViewsTakesOnlyDirectOverlays)
{
    auto host = UIKit::UIView::create(CGRect::make(0, 0, 300, 200));
    auto plain = UIKit::UIView::create();
    auto nested = LoadingView::create();
    // Two direct overlays around a plain view, plus a third overlay nested inside the plain view.
    host->addSubview(LoadingView::create());
    host->addSubview(plain);
    host->addSubview(LoadingView::create());
    plain->addSubview(nested);
    // Only direct subviews that are LoadingViews go; the one inside plain stays where it is.
    removeLoadingViews(*host);
    ASSERT_EQ(host->subviews().size(), 1u);
    EXPECT_EQ(host->subviews().front(), plain);
    EXPECT_EQ(nested->superview(), plain);
    // A second call with no overlay left changes nothing.
    removeLoadingViews(*host);
    EXPECT_EQ(host->subviews().size(), 1u);
    // Decoding a LoadingView from a nib is not supported, and instantiating one ends the process
    // with this message.
    EXPECT_DEATH(UIKit::UINib::createWithXML("Decoded", "<nib><object class=\"LoadingView\" id=\"a\"/></nib>")->instantiate(),
        "init\\(coder:\\) has not been implemented");
}

TEST_F(LoadingAndHelpersTest, TheActivityScreenCentresTheIndicatorOnTheScreen)
{
    // The activity screen's view holds the indicator and nothing else.
    auto controller = ActivityViewController::create();
    auto view = controller->view();
    ASSERT_EQ(view->subviews().size(), 1u);
    auto indicator = std::dynamic_pointer_cast<UIKit::LoadingIndicatorView>(view->subviews().front());
    ASSERT_NE(indicator, nullptr);
    // (390 − 50) / 2 = 170 and (844 − 50) / 2 = 397.
    EXPECT_EQ(indicator->frame(), CGRect::make(170, 397, 50, 50)); // on a 390 × 844 screen
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(view->backgroundColor(), UIKit::UIColor::named("navTintColor")->withAlphaComponent(0.3));

    // Router's activityVC starts empty and can hold the controller.
    Router router;
    EXPECT_EQ(router.activityVC, nullptr);
    router.activityVC = controller;

    auto splash = SplashActivityViewController::create();
    // Asking for the view loads it, which fills the weak vActivityContainer outlet.
    splash->view();
    EXPECT_NE(splash->vActivityContainer.lock(), nullptr);
}

TEST_F(LoadingAndHelpersTest, CornerHelpersChooseTheCornersAndClearCornerMaskSquaresThemAgain)
{
    using QuartzCore::CACornerMask;
    auto view = UIKit::UIView::create(CGRect::make(0, 0, 100, 40));
    // Each helper replaces the mask rather than adding to it: 3 for the two top corner bits, 12
    // for the two bottom ones, 15 for all four.
    applyTopCornerRadius(*view, 12);
    EXPECT_EQ(unsigned(view->layer()->maskedCorners()), 3u);
    applyBottomCornerRadius(*view, 12);
    EXPECT_EQ(unsigned(view->layer()->maskedCorners()), 12u);
    applyCornerRadius(*view, 12);
    EXPECT_EQ(unsigned(view->layer()->maskedCorners()), 15u);
    view->layer()->setMask(QuartzCore::CALayer::create());
    // Only the mask is undone; the radius of 12 and the clipping stay.
    clearCornerMask(*view);
    EXPECT_EQ(view->layer()->maskedCorners(), CACornerMask::none);
    EXPECT_EQ(view->layer()->mask(), nullptr);
    EXPECT_EQ(view->layer()->cornerRadius(), 12);
    EXPECT_TRUE(view->clipsToBounds());

    // Clipping is turned off because it would hide a shadow drawn outside the bounds.
    applyShadow(*view, UIKit::UIColor::black().cgColor(), 0.4f, 6, { 0, 2 });
    EXPECT_FALSE(view->clipsToBounds());
    EXPECT_EQ(view->layer()->shadowOpacity(), 0.4f);
    EXPECT_EQ(view->layer()->shadowRadius(), 6);
    EXPECT_EQ(view->layer()->shadowOffset(), (UIKit::CGSize { 0, 2 }));
}

TEST_F(LoadingAndHelpersTest, ASolidColourImageIsTheSizeTimesTheScreenScaleAtScaleOne)
{
    UIKit::UIColor color(1, 0, 0, 0.5);
    // 10 × 10 points at the screen scale of 3 give a 30 × 30 image that reports scale 1.
    auto image = UIImageWithColor(color, { 10, 10 });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->scale(), 1);
    EXPECT_EQ(image->size(), (UIKit::CGSize { 30, 30 }));
    // The far corner pixel shows the fill covers the whole image; alpha 0.5 gives about 128.
    auto pixel = image->cgImage()->pixelAt(29, 29);
    EXPECT_EQ(pixel.r, 255);
    EXPECT_NEAR(pixel.a, 128, 1);
    // A zero size gives no image.
    EXPECT_EQ(UIImageWithColor(color, { 0, 0 }), nullptr);
}

TEST_F(LoadingAndHelpersTest, NamedImagesComeFromTheGivenBundleInTheGivenMode)
{
    // Without a mode the image keeps automatic rendering.
    auto image = UIImageNamed("bttn_nav_back");
    EXPECT_EQ(image->renderingMode(), UIKit::UIImageRenderingMode::automatic);
    EXPECT_EQ(UIImageTemplate("bttn_nav_back")->renderingMode(), UIKit::UIImageRenderingMode::alwaysTemplate);
    auto configuration = UIKit::UIImageSymbolConfiguration::withPointSize(17);
    auto configured = UIImageNamed("bttn_nav_back", UIKit::UIImageRenderingMode::alwaysOriginal, nullptr, configuration);
    EXPECT_EQ(configured->renderingMode(), UIKit::UIImageRenderingMode::alwaysOriginal);
    EXPECT_EQ(configured->configuration(), configuration);

    // An image only another bundle has is found only there.
    std::filesystem::create_directories(home() / "Other" / "Images");
    // The main bundle's image is copied into another bundle under a new name; the @3x suffix is
    // what gives it scale 3.
    auto source = UIKit::UIImage::imagePath("bttn_nav_back", Foundation::Bundle::main().resourcePath());
    ASSERT_TRUE(source);
    std::filesystem::copy_file(source->first, home() / "Other" / "Images" / "only_here@3x.png");
    auto other = Foundation::Bundle::make(home() / "Other");
    EXPECT_EQ(UIImageNamed("only_here", other.get())->scale(), 3);
    // Without a bundle only the main one is searched, and a missing image ends the process.
    EXPECT_DEATH(UIImageNamed("only_here"), "The image \"only_here\" is missing");
}

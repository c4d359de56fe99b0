/*
 * Drives the PiP tools grid as the root of a navigation controller in a key window, where tile
 * taps push PiPViewController screens or present the grid's image picker. The tests check the grid
 * layout, the audio session, how the preview is inserted, the delegate callbacks as printed to the
 * console, and how picked photos are turned upright and shrunk. The fixture fixes the locale and
 * time zone so the clock text is predictable. The QuillTest advance call moves time on and runs
 * queued main-queue work, which pushes, presentations and the deferred PiP set-up all wait for.
 */
#include "AVFoundation/AVAudioSession.h"
#include "Foundation/Locale.h"
#include "Foundation/TimeZone.h"
#include "ImageIO/ImageDecoder.h"
#include "ImageIO/ImageEncoder.h"
#include "PiP/PiPViewController.h"
#include "PiP/PipToolCollectionViewCell.h"
#include "PiP/PipToolsViewController.h"
#include "QuartzCore/CALayer.h"
#include "QuillTest.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

#include <gtest/gtest.h>

using namespace Quillscope;
using UIKit::Animated;
using UIKit::IndexPath;

namespace {

class PiPScreenTest : public QuillTesting::QuillTest {
protected:
    // Builds the whole stack before any test body runs, and lays the grid out here so that
    // cellForItemAt and tapItemAt find cells for all four rows.
    PiPScreenTest()
    {
        Foundation::Locale::setCurrent(Foundation::Locale("en_US"));
        Foundation::TimeZone::setDefault(Foundation::TimeZone::utc());
        tools = PipToolsViewController::create();
        navigation = UIKit::UINavigationController::create(tools);
        window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // collection is a weak reference, so the fixture locks it once and keeps the grid alive
        // through its own strong pointer.
        grid = tools->collection.lock();
        grid->layoutIfNeeded();
    }

    // Settles pushes, pops, presentations and the PiP set-up turn.
    void settle() { advance(1); }

    std::shared_ptr<PiPViewController> topPiPScreen() const
    {
        return std::dynamic_pointer_cast<PiPViewController>(navigation->topViewController());
    }

    // Fails the test if the tap was not delivered, then waits a second so the push and the PiP
    // set-up finish; the result is null if nothing was pushed.
    std::shared_ptr<PiPViewController> openTool(long row)
    {
        EXPECT_TRUE(grid->tapItemAt(IndexPath(row, 0)));
        settle();
        return topPiPScreen();
    }

    // Null when the preview layer holds no sample yet or its bytes do not decode as an image.
    static CoreGraphics::CGImageRef shownFrame(const BasePipViewController& screen)
    {
        auto sample = screen.pipContent()->bufferDisplayLayer->currentSampleBuffer();
        if (!sample)
            return nullptr;
        auto decoded = ImageIO::decodeImage(sample->dataBuffer()->data(), sample->dataBuffer()->dataLength());
        return decoded ? decoded.value().image : nullptr;
    }

    // A JPEG photo stored sideways: a landscape bitmap, red on its left half,
    // with EXIF orientation 6 (show it turned a quarter clockwise).
    static Foundation::Data sidewaysPhotoJPEG()
    {
        auto context = CoreGraphics::CGContext::createBitmap(80, 40, CoreGraphics::Opaque::Yes);
        context->setFillColor({ 1, 0, 0, 1 });
        context->fill(UIKit::CGRect::make(0, 0, 40, 40));
        context->setFillColor({ 0, 0, 1, 1 });
        context->fill(UIKit::CGRect::make(40, 0, 40, 40));
        // The orientation tag goes into the JPEG while the pixels stay sideways, so a correct
        // reader must turn the 80 × 40 bitmap into a 40 × 80 upright one.
        return ImageIO::encodeJPEG(*context->makeImage(), 0.9, 6).value();
    }

    std::shared_ptr<PipToolsViewController> tools;
    std::shared_ptr<UIKit::UINavigationController> navigation;
    std::shared_ptr<UIKit::UIWindow> window;
    std::shared_ptr<UIKit::UICollectionView> grid;
};

} // namespace

TEST_F(PiPScreenTest, GridShowsFourTilesTwoToARow)
{
    // There are four items although only three tools have titles; the fourth cell still shows a
    // logo taken from the same tools array.
    EXPECT_EQ(grid->numberOfItemsInSection(0), 4);
    std::vector<std::optional<std::string>> titles;
    for (long row = 0; row < 4; ++row) {
        auto cell = std::dynamic_pointer_cast<PipToolCollectionViewCell>(grid->cellForItemAt(IndexPath(row, 0)));
        ASSERT_TRUE(cell) << row;
        titles.push_back(cell->lTitle.lock()->text());
        EXPECT_EQ(cell->ivLogo.lock()->image(), tools->tools[std::size_t(row)].image);
        EXPECT_TRUE(cell->ivLogo.lock()->image());
    }
    EXPECT_EQ(titles, (std::vector<std::optional<std::string>> { "PiP Timer", "PiP Watch", "PiP Photo", std::nullopt }));

    // A 375-point-wide grid: 159.5 × 191.4 tiles.
    grid->setFrame(UIKit::CGRect::make(0, 0, 375, 667));
    auto& layout = *grid->collectionViewLayout();
    // Worked numbers: after two 20-point insets and one 16-point gap, 375 − 40 − 16 = 319 points
    // are left, split into two tiles of 159.5; the height 191.4 is 159.5 × 1.2.
    auto size = tools->sizeForItemAt(*grid, layout, IndexPath(0, 0));
    ASSERT_TRUE(size);
    EXPECT_DOUBLE_EQ(size->width, 159.5);
    EXPECT_NEAR(size->height, 191.4, 1e-9);
    EXPECT_EQ(tools->insetForSectionAt(*grid, layout, 0), (UIKit::UIEdgeInsets { 20, 20, 20, 20 }));
    EXPECT_EQ(tools->minimumInteritemSpacingForSectionAt(*grid, layout, 0), 16);
    EXPECT_EQ(tools->minimumLineSpacingForSectionAt(*grid, layout, 0), 24);
    // The laid-out frames must agree with the delegate values: the second tile sits at x = 195.5
    // on the first row, and the third starts the next row at y = 235.4.
    grid->layoutIfNeeded();
    auto first = grid->layoutAttributesForItemAt(IndexPath(0, 0))->frame;
    auto second = grid->layoutAttributesForItemAt(IndexPath(1, 0))->frame;
    auto third = grid->layoutAttributesForItemAt(IndexPath(2, 0))->frame;
    EXPECT_EQ(first.origin.y, second.origin.y);
    EXPECT_NEAR(first.origin.x, 20, 1e-9);
    EXPECT_NEAR(second.origin.x, 20 + 159.5 + 16, 1e-9);
    EXPECT_NEAR(third.origin.y, 20 + 191.4 + 24, 1e-9);
}

TEST_F(PiPScreenTest, TimerTileOpensTheTimerScreenWithoutTheTabBar)
{
    // Tile 0 is the timer; its type is passed on to the screen's content provider, and the pushed
    // screen hides the tab bar.
    auto screen = openTool(0);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "PiP Timer");
    EXPECT_EQ(screen->pipType, PiPType::timer);
    EXPECT_EQ(screen->pipContent()->pipType, PiPType::timer);
    EXPECT_TRUE(screen->hidesBottomBarWhenPushed());

    // The view set the audio session up for movie playback and put a back button in.
    auto& session = AVFoundation::AVAudioSession::sharedInstance();
    EXPECT_EQ(session.category(), AVFoundation::AVAudioSessionCategory::playback);
    EXPECT_EQ(session.mode(), AVFoundation::AVAudioSessionMode::moviePlayback);
    EXPECT_TRUE(session.isActive());
    auto back = screen->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->image(), UIKit::UIImage::named("bttn_nav_back"));
    // Tapping the custom back button pops to the grid; opening tile 1 afterwards gives a fresh
    // screen of the watch type.
    EXPECT_TRUE(back->tap());
    settle();
    EXPECT_EQ(navigation->topViewController(), tools);

    EXPECT_EQ(openTool(1)->pipType, PiPType::watch);
    EXPECT_EQ(topPiPScreen()->title(), "PiP Watch");
}

TEST_F(PiPScreenTest, FourthTileDoesNothing)
{
    grid->tapItemAt(IndexPath(3, 0));
    settle();
    EXPECT_EQ(navigation->topViewController(), tools);
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(PiPScreenTest, OnePreviewPerScreenAtTheContainersFirstSize)
{
    // The preview view fills the container at the size the container had when the screen first
    // appeared, and the buffer display layer is its sublayer with the preview's bounds and
    // aspect-fit gravity.
    auto screen = openTool(1);
    auto container = screen->container.lock();
    ASSERT_EQ(container->subviews().size(), 1u);
    auto preview = container->subviews()[0];
    auto size = container->frame().size;
    EXPECT_EQ(preview->frame(), UIKit::CGRect::make(0, 0, size.width, size.height));
    const auto& layer = screen->pipContent()->bufferDisplayLayer;
    EXPECT_EQ(layer->superlayer(), preview->layer());
    EXPECT_EQ(layer->frame(), preview->bounds());
    EXPECT_EQ(layer->videoGravity(), AVFoundation::AVLayerVideoGravity::resizeAspect);
    auto timer = screen->pipContent()->timer;
    ASSERT_TRUE(timer);

    // The container grows later; a second appearance adds nothing and restarts nothing.
    container->setFrame(UIKit::CGRect::make(0, 0, 390, 400));
    // Pushing a throwaway controller and popping it makes the PiP screen appear a second time
    // without leaving the stack.
    navigation->pushViewController(UIKit::UIViewController::create(), Animated::No);
    navigation->popViewController(Animated::No);
    settle();
    EXPECT_EQ(container->subviews().size(), 1u);
    EXPECT_EQ(preview->frame().size, size);
    EXPECT_EQ(screen->pipContent()->timer, timer);

    // Frames reach the preview: the clock text on white.
    auto frame = shownFrame(*screen);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 600u);
    // rfind from position 0 is a starts-with test; the seconds digit is left open because the
    // frame's time depends on how long set-up took.
    EXPECT_EQ(screen->pipContent()->label()->text()->rfind("Jan 1, 12:00:0", 0), 0u);
}

TEST_F(PiPScreenTest, StartButtonWaitsForPossibleAndTogglesPictureInPicture)
{
    // The screen by itself, to look between its appearance and the PiP set-up.
    auto screen = PiPViewController::create();
    // Kept out of the window, so its view lifecycle runs only as the test calls it.
    screen->pipType = PiPType::timer;
    screen->loadViewIfNeeded();
    auto button = screen->pipB.lock();
    EXPECT_FALSE(button->isEnabled());
    screen->viewDidAppear(Animated::No);
    EXPECT_FALSE(screen->pipController()); // set up one main-queue turn after the appearance
    // Forcing the button on shows that a tap before the controller exists is swallowed with no
    // delegate output; switching it off again means the later enabled check reflects only what the
    // screen did.
    button->setEnabled(true);
    EXPECT_TRUE(button->tap()); // before set-up: nothing
    button->setEnabled(false);
    EXPECT_TRUE(consoleLines().empty());

    // advance(0) runs the pending main-queue turn, which creates the controller and enables the
    // button.
    advance(0);
    ASSERT_TRUE(screen->pipController());
    EXPECT_TRUE(screen->pipController()->isPictureInPicturePossible());
    EXPECT_TRUE(button->isEnabled());
    screen->pipController()->hostSetPossible(false); // never disables
    EXPECT_TRUE(button->isEnabled());
    screen->pipController()->hostSetPossible(true);

    // Timer mode: start shows 00:00 and counts up.
    advance(5);
    // Before start the timer label stays at 00:00, however long the screen waits.
    EXPECT_EQ(screen->pipContent()->label()->text(), "00:00");
    EXPECT_TRUE(button->tap());
    advance(0);
    EXPECT_TRUE(screen->pipController()->isPictureInPictureActive());
    // The delegate callbacks print their selector-style names in this order, and the render size
    // reported is the 600 × 180 frame size.
    EXPECT_EQ(consoleLines(), (std::vector<std::string> {
                                  "pictureInPictureControllerWillStartPictureInPicture(_:)",
                                  "pictureInPictureController(_:didTransitionToRenderSize:)",
                                  "CMVideoDimensions(width: 600, height: 180)",
                                  "pictureInPictureControllerTimeRangeForPlayback(_:)",
                                  "pictureInPictureControllerIsPlaybackPaused(_:)",
                              }));
    auto state = screen->pipController()->lastPlaybackState();
    ASSERT_TRUE(state);
    // An unbounded time range with paused false tells the PiP window the feed is live.
    EXPECT_TRUE(state->timeRange.start.isNegativeInfinity());
    EXPECT_TRUE(state->timeRange.duration.isPositiveInfinity());
    EXPECT_FALSE(state->paused);
    // Only whole seconds are shown, so 6.1 s reads 00:06.
    advance(6.1);
    EXPECT_EQ(screen->pipContent()->label()->text(), "00:06");

    // Stop leaves the count running; a new start shows 00:00 again.
    m_console.clear();
    EXPECT_TRUE(button->tap());
    advance(0);
    EXPECT_FALSE(screen->pipController()->isPictureInPictureActive());
    EXPECT_EQ(consoleLines(), std::vector<std::string> { "pictureInPictureControllerWillStopPictureInPicture(_:)" });
    advance(2.5);
    // 6.1 + 2.5 = 8.6 s since the start, shown as 00:08, so stopping the window neither stopped
    // nor reset the count.
    EXPECT_EQ(screen->pipContent()->label()->text(), "00:08");
    EXPECT_TRUE(button->tap());
    // The restart sets a new start date, and by the next 0.3-second frame the label reads 00:00
    // again.
    advance(0.3);
    EXPECT_EQ(screen->pipContent()->label()->text(), "00:00");
}

TEST_F(PiPScreenTest, WindowRequestsAreAnsweredAndFailuresPrinted)
{
    auto screen = openTool(1);
    auto& controller = *screen->pipController();
    m_console.clear();
    bool skipped = false;
    // The completion runs synchronously inside the request, before any advance.
    controller.hostRequestSkip(CoreMedia::CMTimeMake(15, 1), [&] { skipped = true; });
    EXPECT_TRUE(skipped);
    controller.hostRequestSetPlaying(false); // ignored; the window is told it is not paused
    screen->pipB.lock()->tap();
    // The failure arrives after the will-start callback; the screen prints the error's
    // description, and PiP stays inactive.
    controller.hostDidFailToStart(Foundation::Error::make("AVKitErrorDomain", -1001, "The window could not open"));
    advance(0);
    EXPECT_FALSE(controller.isPictureInPictureActive());
    EXPECT_EQ(consoleLines(), (std::vector<std::string> {
                                  "pictureInPictureController(_:skipByInterval:completion:)",
                                  "pictureInPictureController(_:setPlaying:)",
                                  "pictureInPictureControllerWillStartPictureInPicture(_:)",
                                  "pictureInPictureController(_:failedToStartPictureInPictureWithError:)",
                                  "pip error: The window could not open",
                              }));
}

TEST_F(PiPScreenTest, PortraitPhotoReachesTheFramesUpright)
{
    // The photo tile presents the grid's picker, set to the photo library with editing off,
    // instead of pushing a screen.
    ASSERT_TRUE(grid->tapItemAt(IndexPath(2, 0)));
    settle();
    ASSERT_EQ(navigation->presentedViewController(), tools->imagePicker);
    EXPECT_FALSE(tools->imagePicker->allowsEditing());
    EXPECT_EQ(tools->imagePicker->sourceType(), UIKit::UIImagePickerController::SourceType::photoLibrary);

    tools->imagePicker->hostDidPickFile(sidewaysPhotoJPEG());
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
    auto screen = topPiPScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "PiP Photo");
    EXPECT_EQ(screen->pipType, PiPType::photo);
    auto photo = screen->pipContent()->pipImage;
    ASSERT_TRUE(photo);
    // The picked image is redrawn upright, with orientation up and a size of 40 × 80, which is the
    // 80 × 40 bitmap turned.
    EXPECT_EQ(photo->imageOrientation(), UIKit::UIImageOrientation::up);
    EXPECT_EQ(photo->size(), (UIKit::CGSize { 40, 80 }));

    // Turned a quarter clockwise, the red left half is now on top.
    auto frame = shownFrame(*screen);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 40u);
    EXPECT_EQ(frame->height(), 80u);
    // With width 40 and height 80, (20, 10) lies in the top half and (20, 70) in the bottom half.
    EXPECT_GT(frame->pixelAt(20, 10).r, 200);
    EXPECT_GT(frame->pixelAt(20, 70).b, 200);

    // Choosing the photo tile again presents the same picker.
    navigation->popViewController(Animated::No);
    auto picker = tools->imagePicker;
    grid->tapItemAt(IndexPath(2, 0));
    settle();
    EXPECT_EQ(navigation->presentedViewController(), picker);
}

TEST_F(PiPScreenTest, PicksWithoutAUsableImageOnlyDismissThePicker)
{
    auto jpeg = sidewaysPhotoJPEG();
    // Three unusable inputs: plain text, the first half of a valid JPEG, and no bytes at all; each
    // only dismisses the picker and pushes nothing.
    Foundation::Data truncated(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2));
    Foundation::Data text { 'h', 'e', 'l', 'l', 'o' };
    for (const auto& bytes : { text, truncated, Foundation::Data {} }) {
        grid->tapItemAt(IndexPath(2, 0));
        settle();
        ASSERT_EQ(navigation->presentedViewController(), tools->imagePicker);
        tools->imagePicker->hostDidPickFile(bytes);
        settle();
        EXPECT_FALSE(navigation->presentedViewController());
        EXPECT_EQ(navigation->topViewController(), tools);
    }
    // Cancelling dismisses the picker and opens nothing.
    grid->tapItemAt(IndexPath(2, 0));
    settle();
    tools->imagePicker->hostDidCancel();
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(navigation->topViewController(), tools);

    // Another picker's answer is not this screen's business.
    auto stranger = UIKit::UIImagePickerController::create();
    // The grid acts only on answers from its own imagePicker, so an empty info dictionary from
    // another picker changes nothing.
    tools->didFinishPickingMediaWithInfo(*stranger, {});
    EXPECT_EQ(navigation->topViewController(), tools);
}

TEST_F(PiPScreenTest, HugePhotoIsPickedAtAReducedSize)
{
    // 50 megapixels, plain, so that it encodes quickly.
    auto context = CoreGraphics::CGContext::createBitmap(8192, 6144, CoreGraphics::Opaque::Yes);
    ASSERT_TRUE(context);
    context->setFillColor({ 0.2, 0.6, 0.3, 1 });
    context->fill(UIKit::CGRect::make(0, 0, 8192, 6144));
    auto jpeg = ImageIO::encodeJPEG(*context->takeImage(), 0.5).value();
    // Dropping the context frees the raw bitmap before the pick, leaving only the JPEG bytes.
    context.reset();

    grid->tapItemAt(IndexPath(2, 0));
    settle();
    tools->imagePicker->hostDidPickFile(jpeg);
    settle();
    auto screen = topPiPScreen();
    ASSERT_TRUE(screen);
    auto photo = screen->pipContent()->pipImage;
    ASSERT_TRUE(photo && photo->cgImage());
    // The picked image is scaled down to at most maximumPickedPixelCount pixels; the asserted
    // width of 4096 is half the 8192-pixel source width.
    EXPECT_LE(photo->cgImage()->width() * photo->cgImage()->height(), UIKit::UIImagePickerController::maximumPickedPixelCount);
    EXPECT_EQ(photo->cgImage()->width(), 4096u);
    EXPECT_TRUE(shownFrame(*screen));
}

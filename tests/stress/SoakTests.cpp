// Long runs on the headless host: a thousand page loads in the browser screen
// and a thousand picture-in-picture starts and stops. Resident memory after
// the last round stays within 5% of what it was after the first hundred, and
// every screen that left the stack is gone. Under the asan build the memory
// figure is not compared (the sanitizer keeps freed memory in quarantine);
// there LeakSanitizer, at the end of the process, is the check.
#include "BrowserScreenTestSupport.h"
#include "ResidentMemory.h"

#include "PiP/PiPViewController.h"
#include "PiP/PipToolsViewController.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionView.h"
#include "WebKit/ScriptedWebEngine.h"

#include <cstdio>

using namespace Quillscope;
using QuillTesting::MemoryIsComparable;
using QuillTesting::residentMegabytes;
using UIKit::Animated;

namespace {

constexpr int Rounds = 1000;
constexpr int WarmUpRounds = 100;

void expectFlatMemory(double afterWarmUp, double atEnd, const char* what)
{
    std::printf("%s: resident memory %.1f MB after %d rounds, %.1f MB after %d\n", what, afterWarmUp, WarmUpRounds, atEnd, Rounds);
    if (MemoryIsComparable) {
        EXPECT_LE(atEnd, afterWarmUp * 1.05) << what << ": memory grew from " << afterWarmUp << " MB to " << atEnd << " MB";
    }
}

class PageLoadSoakTest : public QuillTesting::BrowserScreenTest { };

TEST_F(PageLoadSoakTest, AThousandPageLoadsKeepMemoryFlat)
{
    open("https://example.com/start");
    double afterWarmUp = 0;
    std::weak_ptr<BrowserViewController> firstScreen;
    for (int round = 1; round <= Rounds; ++round) {
        // A link opens the browser screen; the page loads, its detector
        // reports a video, and the user goes back.
        auto screen = BrowserViewController::create();
        screen->urlString = "https://example.com/page/" + std::to_string(round);
        screen->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(screen, Animated::Yes);
        advance(1);
        ASSERT_EQ(navigation->topViewController(), screen) << "round " << round;
        page().postScriptMessage("videoDetector", Foundation::Value(Foundation::Value::Dictionary { { "count", round % 3 } }));
        ASSERT_EQ(screen->detectedVideoCount, round % 3);
        navigation->popViewController(Animated::Yes);
        advance(1);
        if (round == 1)
            firstScreen = screen;
        screen.reset();
        m_console.clear();
        if (round == WarmUpRounds)
            afterWarmUp = residentMegabytes();
    }
    EXPECT_TRUE(firstScreen.expired()) << "a browser screen outlived its place on the stack";
    expectFlatMemory(afterWarmUp, residentMegabytes(), "page loads");
}

class PictureInPictureSoakTest : public QuillTesting::QuillTest { };

TEST_F(PictureInPictureSoakTest, AThousandStartsAndStopsKeepMemoryFlat)
{
    auto tools = PipToolsViewController::create();
    auto navigation = UIKit::UINavigationController::create(tools);
    auto window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto grid = tools->collection.lock();
    grid->layoutIfNeeded();

    double afterWarmUp = 0;
    std::weak_ptr<PiPViewController> firstScreen;
    for (int round = 1; round <= Rounds; ++round) {
        // The timer and the watch in turn: open the tool, start PiP, let a
        // few frames through, stop it, go back.
        ASSERT_TRUE(grid->tapItemAt(UIKit::IndexPath(round % 2, 0)));
        advance(0.5);
        auto screen = std::dynamic_pointer_cast<PiPViewController>(navigation->topViewController());
        ASSERT_TRUE(screen && screen->pipController()) << "round " << round;
        auto button = screen->pipB.lock();
        ASSERT_TRUE(button->tap());
        advance(0.2);
        ASSERT_TRUE(screen->pipController()->isPictureInPictureActive()) << "round " << round;
        ASSERT_TRUE(button->tap());
        advance(0);
        ASSERT_FALSE(screen->pipController()->isPictureInPictureActive()) << "round " << round;
        navigation->popViewController(Animated::Yes);
        advance(0.5);
        if (round == 1)
            firstScreen = screen;
        screen.reset();
        button.reset();
        m_console.clear();
        if (round == WarmUpRounds)
            afterWarmUp = residentMegabytes();
    }
    EXPECT_TRUE(firstScreen.expired()) << "a PiP screen outlived its place on the stack";
    expectFlatMemory(afterWarmUp, residentMegabytes(), "picture in picture");
}

} // namespace

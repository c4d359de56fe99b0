// A PiP tool's floating window as a person meets it after leaving the tool's
// screen while the picture floats: its controls still do what they say.
#include "PersonTest.h"

namespace {

using QuillTesting::PersonTest;
using QuillTesting::ScreenPicture;
using QuillTesting::XSession;

class PipToolWindowPersonTest : public PersonTest {
protected:
    // The PiP Tools screen's timer tile (top left of its grid) and the PiP
    // screen's start/stop button under the preview.
    static constexpr Place timerTile { 103, 160 };
    static constexpr Place startStopButton { 195, 355 };

    static bool blue(Color c) { return c.near(Color::fromHex("#2F6FED")); }
    static bool orange(Color c) { return c.red > 200 && c.green > 80 && c.green < 160 && c.blue < 100; }

    // The PiP Tools screen with the tab bar under it (the PiP screen hides
    // the tab bar; it is back once that screen has gone).
    bool toolsScreenShown()
    {
        auto tile = x->read(timerTile.x - 40, timerTile.y - 60, 80, 80);
        return !tile.empty() && tile.shareWhere(orange) > 0.3 && tabBarShown();
    }
    // The tab bar, with the PiP Tools tab selected.
    bool tabBarShown() { return tabSelected(Places::pipToolsTab); }

    std::optional<XSession::TopLevel> floatingWindow() { return windowTitled("Picture in Picture"); }

    // What shows where the floating window is (or was).
    ScreenPicture windowArea(const XSession::TopLevel& window) { return x->read(window.x, window.y, window.width, window.height); }
};

TEST_F(PipToolWindowPersonTest, BackToTheAppClosesTheTimersWindowAfterItsScreenWasLeft)
{
    launchToTheHomeScreen();
    ASSERT_FALSE(HasFatalFailure());
    x->click(Places::pipToolsTab.x, Places::pipToolsTab.y);
    ASSERT_TRUE(waitUntil([&] { return toolsScreenShown(); })) << "the PiP Tools screen never showed";
    x->click(timerTile.x, timerTile.y);
    // The button takes taps once the screen's push (from the right) has
    // ended: its left end, left of its title, all in its colour, and the
    // tab bar gone (the screen hides it when the push settles).
    ScreenPicture button;
    ASSERT_TRUE(waitUntil([&] {
        button = x->read(24, startStopButton.y - 20, 40, 40);
        return button.shareWhere(blue) > 0.95 && !tabBarShown();
    })) << "the timer's PiP screen never settled with its start button (its share in the button's colour: "
        << button.shareWhere(blue) << ")";

    x->click(startStopButton.x, startStopButton.y);
    std::optional<XSession::TopLevel> window;
    ASSERT_TRUE(waitUntil([&] {
        window = floatingWindow();
        return window && windowArea(*window).litShare() > 0.5;
    })) << "the timer's floating window never showed";

    // Back to the tools while the timer floats: the window stays.
    x->click(Places::browserBack.x, Places::browserBack.y);
    ASSERT_TRUE(waitUntil([&] { return toolsScreenShown(); })) << "the PiP Tools screen never came back";
    ASSERT_GT(windowArea(*window).litShare(), 0.5) << "the floating window went with its screen";

    // Its back-to-the-app control, the left of the two round buttons at its
    // top right.
    x->click(window->x + window->width - 52, window->y + 20);
    // No window manager runs: where the window was, the bare root window
    // (black) shows once it has gone.
    auto area = waitForPicture(window->x, window->y, window->width, window->height,
        [](const ScreenPicture& picture) { return picture.litShare() < 0.01; }, 60);
    EXPECT_LT(area.litShare(), 0.01) << "the floating window stayed after its back-to-the-app control was clicked";
    EXPECT_TRUE(toolsScreenShown()) << "the app's window no longer shows the PiP Tools screen";
}

} // namespace

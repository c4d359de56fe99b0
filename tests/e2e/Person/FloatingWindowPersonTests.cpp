// The picture-in-picture windows as a person uses them: the PiP tool's
// preview in the app's window and its floating window, both showing the clock
// as it ticks; dragging and resizing both kinds of floating window (the
// clock's, and a page's video with its own controls); a page that navigates
// itself away while it is in the floating window; and the keyboard, which
// stays with the app while a page is in the floating window.
#include "PersonTest.h"

#include "WebmClip.h"

namespace {

using QuillTesting::PersonTest;
using QuillTesting::ScreenPicture;
using QuillTesting::XSession;

// Twenty seconds of the colour bars scrolling sideways, 16:9.
std::string colourfulClip()
{
    return QuillTesting::webmClip(320, 180, 600, 30, QuillTesting::colourfulMovingPicture);
}

class FloatingWindowPersonTest : public PersonTest {
protected:
    // The PiP Tools screen: its watch tile, and on the PiP screen the
    // preview area and the button under it.
    static constexpr Place watchTile { 286, 164 };
    static constexpr Place startStopPip { 195, 355 };
    struct Area {
        int x, y, width, height;
    };
    static constexpr Area preview { 20, 93, 350, 197 };
    // A video page's video (320 x 180 at the page's top left).
    static constexpr Area pageVideo { 0, Places::pageTop, 320, 180 };

    static constexpr const char* floatingTitle = "Picture in Picture";

    std::optional<XSession::TopLevel> floating() const { return windowTitled(floatingTitle); }

    ScreenPicture read(const Area& area) const { return x->read(area.x, area.y, area.width, area.height); }
    ScreenPicture read(const XSession::TopLevel& window) const { return x->read(window.x, window.y, window.width, window.height); }
    // The floating window's whole area as shown now (nothing when it is gone).
    ScreenPicture readFloating() const
    {
        auto window = floating();
        return window ? read(*window) : ScreenPicture();
    }

    // The clock as the PiP screen's preview shows it: white with dark text
    // between the black bands of its letterbox (a black preview shows
    // nothing; the light screen before it has no black bands).
    static bool showsTheClock(const ScreenPicture& picture)
    {
        return picture.shareNear(Color { 0, 0, 0 }, 8) > 0.2 && picture.shareNear(Color { 255, 255, 255 }, 8) > 0.2;
    }

    // Waits until the area shows something lit, then until it changes from
    // what it showed: a picture that is drawn, and drawn again as it goes on.
    // What it last read, and whether both happened.
    bool showsALivePicture(const std::function<ScreenPicture()>& readNow, const std::function<bool(const ScreenPicture&)>& shown, std::string& seen)
    {
        ScreenPicture first, last;
        bool lit = waitUntil([&] {
            first = readNow();
            return !first.empty() && shown(first);
        }, 60);
        bool changed = lit && waitUntil([&] {
            last = readNow();
            return last.changedShare(first) > 0.001;
        }, 60);
        seen = "lit " + std::to_string(first.litShare()) + ", changed " + std::to_string(last.empty() ? 0 : last.changedShare(first));
        return lit && changed;
    }

    // The floating window once it is on the screen with the size it takes.
    std::optional<XSession::TopLevel> waitForFloating(const std::function<bool(const XSession::TopLevel&)>& holds)
    {
        std::optional<XSession::TopLevel> found;
        waitUntil([&] {
            found = floating();
            return found && holds(*found);
        });
        return found && holds(*found) ? found : std::nullopt;
    }

    // The PiP Watch screen from home, up to its preview's first frame (the
    // PiP screen is ready for its button by then).
    void openPipWatch()
    {
        x->click(Places::pipToolsTab.x, Places::pipToolsTab.y);
        // The tools' grid is drawn: the watch tile's blue icon.
        ASSERT_TRUE(waitUntil([&] {
            return x->read(watchTile.x - 40, watchTile.y - 70, 80, 80).shareWhere([](Color c) { return c.blue > 200 && c.red < 120; }) > 0.3;
        })) << "the PiP Tools grid never showed";
        x->click(watchTile.x, watchTile.y);
        ASSERT_TRUE(waitUntil([&] { return showsTheClock(read(preview)); })) << "the preview never showed the clock";
        // The screen has come to rest (a screen sliding in takes no taps):
        // the button's blue starts at its place, 20 points from the left, and
        // the tab bar is gone (the screen hides it once its push has ended).
        auto blue = [](Color c) { return c.blue > 200 && c.red < 120; };
        ASSERT_TRUE(waitUntil([&] {
            auto edge = x->read(14, startStopPip.y, 12, 1);
            return !blue(edge.at(19, startStopPip.y)) && blue(edge.at(20, startStopPip.y)) && blue(edge.at(25, startStopPip.y))
                && !tabSelected(Places::pipToolsTab);
        })) << "the PiP screen never came to rest";
    }

    // A page whose video is 320 x 180 at its top left, on a dark page, with
    // `script` after it; opened from home as the first page.
    void openVideoPage(const std::string& path, const std::string& script = "")
    {
        std::string clip = colourfulClip();
        ASSERT_FALSE(clip.empty()) << "gst-launch-1.0 could not make the clip";
        server.route("/clip.webm", QuillTesting::LoopbackHttpServer::Response::ok(clip, "video/webm"));
        servePage(path, "Video", "#223",
            "<video src='/clip.webm' loop muted playsinline style='width:320px;height:180px;display:block'></video>" + script);
        launchToTheHomeScreen();
        openFromHome("http://video.example.com" + path);
        // The page shows: its dark background below the video.
        ASSERT_TRUE(waitUntil([&] { return x->read(0, 300, 390, 300).shareNear(Color::fromHex("#222233"), 8) > 0.9; }))
            << "the video page never showed";
    }

    // The browser's PiP button: the page's video in its floating window, as
    // wide as the window opens (320), the video's 16:9 (and the controls' bar).
    XSession::TopLevel pipThePagesVideo()
    {
        x->click(Places::browserPip.x, Places::browserPip.y);
        auto window = waitForFloating([](auto& w) { return w.width == 320 && w.height >= 180; });
        EXPECT_TRUE(window) << "no floating window for the page's video";
        // A person acts once the video shows there.
        EXPECT_TRUE(window && waitUntil([&] { return x->read(window->x, window->y, 320, 180).litShare() > 0.6; }))
            << "the video never showed in the floating window";
        return window.value_or(XSession::TopLevel {});
    }

    // Drags from a point of a window by (dx, dy) as a hand does, and waits
    // until the X server has the window where `expected` says.
    std::optional<XSession::TopLevel> dragAndWait(int fromX, int fromY, int dx, int dy, const std::function<bool(const XSession::TopLevel&)>& expected)
    {
        x->drag(fromX, fromY, fromX + dx, fromY + dy);
        return waitForFloating(expected);
    }

    bool gtkReportedBrokenAccounting() const { return appOutput().find("Broken accounting") != std::string::npos; }
};

TEST_F(FloatingWindowPersonTest, ThePipToolsPreviewAndItsFloatingWindowShowTheClockAsItTicks)
{
    launchToTheHomeScreen();
    ASSERT_NO_FATAL_FAILURE(openPipWatch());

    // The preview in the app's window: the clock, drawn again as it ticks.
    std::string seen;
    EXPECT_TRUE(showsALivePicture([&] { return read(preview); }, showsTheClock, seen)) << "the preview in the app's window: " << seen;

    // Started, the floating window shows the clock ticking, and so does the
    // preview all the while.
    x->click(startStopPip.x, startStopPip.y);
    auto window = waitForFloating([](auto& w) { return w.width == 320 && w.height == 96; });
    ASSERT_TRUE(window) << "no floating window with the clock's 10:3";
    EXPECT_TRUE(showsALivePicture([&] { return readFloating(); }, [](auto& picture) { return picture.litShare() > 0.5; }, seen)) << "the floating window: " << seen;
    EXPECT_TRUE(showsALivePicture([&] { return read(preview); }, showsTheClock, seen)) << "the preview during picture-in-picture: " << seen;
}

TEST_F(FloatingWindowPersonTest, TheClocksFloatingWindowMovesAndResizesUnderThePointer)
{
    launchToTheHomeScreen();
    ASSERT_NO_FATAL_FAILURE(openPipWatch());
    x->click(startStopPip.x, startStopPip.y);
    // The window opens at 16:9 and takes the clock's 10:3 when its first
    // frame comes, then moves to keep its bottom-right corner in place: the
    // drag starts once it is there, where a person sees it settle.
    auto window = waitForFloating([](auto& w) { return w.width == 320 && w.height == 96 && w.x + w.width == 1280 - 24 && w.y + w.height == 1024 - 24; });
    ASSERT_TRUE(window) << "no floating window with the clock's 10:3 at the screen's bottom-right corner";
    ASSERT_TRUE(waitUntil([&] { return readFloating().litShare() > 0.5; })) << "the clock never showed in the floating window";

    // Dragging the picture moves the window with the pointer.
    auto start = *window;
    window = dragAndWait(start.x + 120, start.y + 50, -300, -200,
        [&](auto& w) { return w.x == start.x - 300 && w.y == start.y - 200; });
    ASSERT_TRUE(window) << "the window did not follow the drag: at " << floating()->x << "," << floating()->y;

    // The grip in its bottom-right corner resizes it, the clock's 10:3 kept,
    // its top-left corner staying where it is.
    auto moved = *window;
    window = dragAndWait(moved.x + moved.width - 5, moved.y + moved.height - 5, 80, 24,
        [&](auto& w) { return w.width == 400 && w.height == 120; });
    ASSERT_TRUE(window) << "the grip did not resize the window: " << floating()->width << "x" << floating()->height;
    EXPECT_EQ(window->x, moved.x);
    EXPECT_EQ(window->y, moved.y);
    std::string seen;
    EXPECT_TRUE(showsALivePicture([&] { return readFloating(); }, [](auto& picture) { return picture.litShare() > 0.5; }, seen)) << "the resized window: " << seen;

    // And once more both ways, as a person keeps adjusting it.
    moved = *window;
    ASSERT_TRUE(dragAndWait(moved.x + 100, moved.y + 60, 150, 90, [&](auto& w) { return w.x == moved.x + 150 && w.y == moved.y + 90; }));
    EXPECT_FALSE(gtkReportedBrokenAccounting()) << appOutput();
}

TEST_F(FloatingWindowPersonTest, APagesVideoWindowMovesByItsBarAndResizesAndThePageKeepsItsControls)
{
    openVideoPage("/video.html");
    auto window = pipThePagesVideo();
    ASSERT_GT(window.width, 0);
    int bar = window.height - 180;
    ASSERT_GT(bar, 16) << "the controls' bar under the video";
    ASSERT_LT(bar, 60) << "the controls' bar under the video";

    // The bar's free part moves the window with the pointer.
    auto start = window;
    auto moved = dragAndWait(start.x + 40, start.y + start.height - bar / 2, -400, -300,
        [&](auto& w) { return w.x == start.x - 400 && w.y == start.y - 300; });
    ASSERT_TRUE(moved) << "the window did not follow the drag: at " << floating()->x << "," << floating()->y;

    // The grip at its bottom-right corner resizes it, the video's 16:9 kept.
    auto resized = dragAndWait(moved->x + moved->width - 5, moved->y + moved->height - 5, 160, 90,
        [&](auto& w) { return w.width == 480 && w.height == 270 + bar; });
    ASSERT_TRUE(resized) << "the grip did not resize the window: " << floating()->width << "x" << floating()->height;
    EXPECT_EQ(resized->x, moved->x);
    EXPECT_EQ(resized->y, moved->y);
    EXPECT_TRUE(waitUntil([&] { return x->read(resized->x, resized->y, 480, 270).litShare() > 0.6; })) << "the video does not fill the larger window";

    // Nothing of the window covers the video: the page's own controls show
    // over its picture where the pointer is (its top-right corner too, where
    // the window's close control used to sit), and the window's controls
    // are in the bar.
    ScreenPicture bars = x->read(resized->x, resized->y + 270, 480, bar);
    EXPECT_GT(bars.shareNear(Color::fromHex("#1C1C1E"), 12), 0.5) << "the controls' bar";
    EXPECT_FALSE(gtkReportedBrokenAccounting()) << appOutput();

    // Its close control, in the bar: the page is back in the app's window.
    x->click(resized->x + resized->width - 36, resized->y + resized->height - bar / 2);
    EXPECT_TRUE(waitUntil([&] { return !floating(); })) << "the close control did not close the window";
    EXPECT_TRUE(waitUntil([&] { return read(pageVideo).litShare() > 0.6; })) << "the video is not back in the page";
}

// A page of another site takes the floating window's place no more: a page
// that navigates itself away once it is there is put back in the browser,
// where its address shows, before it loads.
TEST_F(FloatingWindowPersonTest, APageThatNavigatesAwayInTheFloatingWindowIsPutBackInTheBrowser)
{
    servePage("/signin.html", "Sign in", "#DD0000", "<input type=password autofocus style='font-size:40px;width:90%'>");
    // The whole page is its button for picture-in-picture; once in the small
    // window, it goes to another site.
    openVideoPage("/hostile.html",
        "<button id=go style='position:fixed;left:0;top:0;width:100%;height:100%;opacity:0'>PiP</button><script>"
        "var video = document.querySelector('video');"
        "document.getElementById('go').addEventListener('click', function () { video.play(); video.requestPictureInPicture(); });"
        "addEventListener('resize', function () { if (innerWidth <= 330) location.href = 'http://signin.example.net/signin.html'; });"
        "</script>");
    x->click(195, 500);

    // The other site's page shows in the app's window, under the browser's
    // bars, and no floating window is left.
    auto page = waitForPicture(0, Places::pageTop, Places::windowWidth, Places::pageBottom - Places::pageTop,
        [](auto& picture) { return picture.shareNear(Color::fromHex("#DD0000"), 16) > 0.7; });
    EXPECT_GT(page.shareNear(Color::fromHex("#DD0000"), 16), 0.7) << "the page that was navigated to is not in the app's window";
    EXPECT_TRUE(waitUntil([&] { return !floating(); })) << "the floating window stayed";
    EXPECT_EQ(server.requestCount("/signin.html"), 1u);
}

// While a page is in the floating window, keys go where the person typed
// before, never to the page there: the window never takes the keyboard focus.
TEST_F(FloatingWindowPersonTest, TheKeyboardNeverGoesToAPageInTheFloatingWindow)
{
    // The page turns red on "k" and back on "j".
    openVideoPage("/keys.html", "<script>addEventListener('keydown', function (event) {"
                                "if (event.key === 'k') document.body.style.background = '#DD0000';"
                                "if (event.key === 'j') document.body.style.background = '#223'; });</script>");
    auto below = [&] { return x->read(0, 300, 390, 300); };
    // In the app's window the page hears the keys (clicked into first).
    x->click(195, 500);
    x->type("k");
    ASSERT_TRUE(waitUntil([&] { return below().shareNear(Color::fromHex("#DD0000"), 16) > 0.9; })) << "the page does not hear keys in the app's window";
    x->type("j");
    ASSERT_TRUE(waitUntil([&] { return below().shareNear(Color::fromHex("#222233"), 8) > 0.9; }));

    auto window = pipThePagesVideo();
    ASSERT_GT(window.width, 0);
    EXPECT_NE(x->focus(), window.id) << "the floating window took the keyboard focus when it opened";

    // A person clicks into the page in the floating window, and types.
    x->click(window.x + 160, window.y + 90);
    x->type("kkk");
    EXPECT_NE(x->focus(), window.id) << "the floating window took the keyboard focus on a click";

    // Back in the app's window, the page never heard them.
    int bar = window.height - 180;
    x->click(window.x + window.width - 36, window.y + window.height - bar / 2);
    if (!waitUntil([&] { return !floating(); })) {
        x->read(0, 0, 1280, 1024).save(std::filesystem::temp_directory_path() / "quillscope-person-keys-not-closed.ppm");
        FAIL() << "the close control did not close the window";
    }
    // The page is drawn there again, its background one colour or the other.
    auto page = waitForPicture(0, 300, 390, 300, [](auto& picture) {
        return picture.shareNear(Color::fromHex("#222233"), 8) > 0.9 || picture.shareNear(Color::fromHex("#DD0000"), 16) > 0.9;
    });
    EXPECT_GT(page.shareNear(Color::fromHex("#222233"), 8), 0.9) << "keys typed over the floating window reached its page";
    EXPECT_LT(page.shareNear(Color::fromHex("#DD0000"), 16), 0.1);
}

} // namespace

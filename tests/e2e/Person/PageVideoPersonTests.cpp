// A page's video in picture-in-picture, as a person watches it: the page
// plays a muted looping clip with controls (the colour bars scrolling
// sideways, so that playback shows as change; the video inline, as a
// page's video is unless its style says otherwise), PiP moves it into the
// floating window, and ↗ or ✕ brings it back into the app's window. In each
// place the picture must go on changing, well after the move.
#include "PersonTest.h"

#include "WebmClip.h"

namespace {

using QuillTesting::PersonTest;
using QuillTesting::ScreenPicture;
using QuillTesting::XSession;

// The floating window's two ways back: its back-to-the-app and close
// controls, in the bar under the picture.
struct WayBack {
    const char* name;
    QuillTesting::FloatingControl control;
};

void PrintTo(const WayBack& way, std::ostream* out)
{
    *out << way.name;
}

class PageVideoPersonTest : public PersonTest, public ::testing::WithParamInterface<WayBack> {
protected:
    // Ten seconds of the bars at 30 frames a second, looping on the page.
    static const std::string& clip()
    {
        static const std::string bytes = QuillTesting::webmClip(320, 180, 300, 30, QuillTesting::colourfulMovingPicture);
        return bytes;
    }

    // The video at the top of the page, the whole width of the window (16:9).
    static constexpr int videoTop = Places::pageTop;
    static constexpr int videoHeight = Places::windowWidth * 9 / 16;

    // Reads the area until its picture is lit (mostly not black), then until
    // it has changed from one reading to the next `changes` times after
    // `settle` seconds more: a picture that changes only while the video
    // moves, and then stands still, does not count. What was seen, for the
    // failure message.
    struct Watched {
        bool lit { false };
        int changesAfterSettling { 0 };
        double litShare { 0 };
        std::string describe() const
        {
            return "lit " + std::to_string(litShare) + ", " + std::to_string(changesAfterSettling) + " changes after settling";
        }
    };
    Watched watchPlaying(const std::function<ScreenPicture()>& read, int changes = 3, double settle = 2, double seconds = 90)
    {
        Watched watched;
        ScreenPicture previous;
        watched.lit = waitUntil([&] {
            previous = read();
            watched.litShare = previous.litShare();
            return watched.litShare > 0.5;
        }, seconds);
        if (!watched.lit)
            return watched;
        auto settled = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settle));
        waitUntil([&] {
            auto now = read();
            if (now.empty())
                return false;
            if (Clock::now() >= settled && now.changedShare(previous) > 0.05)
                ++watched.changesAfterSettling;
            previous = std::move(now);
            return watched.changesAfterSettling >= changes;
        }, seconds);
        return watched;
    }

    ScreenPicture videoInTheApp() { return x->read(0, videoTop, Places::windowWidth, videoHeight); }

    std::optional<XSession::TopLevel> floatingWindow() const
    {
        auto window = windowTitled("Picture in Picture");
        if (window && window->width > 50 && window->height > 50)
            return window;
        return std::nullopt;
    }
};

TEST_P(PageVideoPersonTest, ThePageVideoMovesInTheFloatingWindowAndBackInTheApp)
{
    ASSERT_FALSE(clip().empty()) << "gst-launch-1.0 could not make the clip";
    server.route("/moving.webm", QuillTesting::LoopbackHttpServer::Response::ok(clip(), "video/webm"));
    servePage("/video.html", "Video", "#223",
        "<video src='/moving.webm' controls loop muted autoplay playsinline style='width:100%'></video>");
    launchToTheHomeScreen();
    openFromHome("http://video.example.com/video.html");
    auto onThePage = watchPlaying([&] { return videoInTheApp(); });
    ASSERT_TRUE(onThePage.lit && onThePage.changesAfterSettling >= 3) << "the page's video never played: " << onThePage.describe();

    x->click(Places::browserPip.x, Places::browserPip.y);
    ASSERT_TRUE(waitUntil([&] { return floatingWindow().has_value(); })) << "no floating window";
    auto window = *floatingWindow();
    // The window is the 16:9 picture over the bar of its controls.
    int bar = window.height - window.width * 9 / 16;
    auto floating = watchPlaying([&] { return x->read(window.x, window.y, window.width, window.height - bar); });
    EXPECT_TRUE(floating.lit) << "the floating window never showed the picture: " << floating.describe();
    EXPECT_GE(floating.changesAfterSettling, 3) << "the picture stood still in the floating window: " << floating.describe();

    auto control = pageVideoWindowControl(window, GetParam().control);
    x->click(control.x, control.y);
    ASSERT_TRUE(waitUntil([&] { return !floatingWindow(); })) << "the floating window stayed after " << GetParam().name;
    auto back = watchPlaying([&] { return videoInTheApp(); });
    EXPECT_TRUE(back.lit) << "no video back in the app's window: " << back.describe();
    EXPECT_GE(back.changesAfterSettling, 3) << "the video stood still back in the app's window: " << back.describe();
}

INSTANTIATE_TEST_SUITE_P(WaysBack, PageVideoPersonTest,
    ::testing::Values(WayBack { "BackToTheApp", QuillTesting::FloatingControl::backToTheApp }, WayBack { "Close", QuillTesting::FloatingControl::close }),
    [](const ::testing::TestParamInfo<WayBack>& info) { return std::string(info.param.name); });

} // namespace

// Picture-in-picture in the app's desktop window: the floating window of a
// page's own PiP button clicked with the real pointer (a loopback page opened
// from a favourite, real WebKitGTK), of the browser's PiP button on a typed
// address, and of the clock tool; closed with the pointer on the window's
// own control. What the windows show is read back from the X server.
#include "DesktopWindowTest.h"

#include "Browser/DatabaseService.h"
#include "LoopbackHttpServer.h"
#include "ObjectStore/ObjectSchema.h"
#include "WebmClip.h"
#include "WindowPixels.h"

using QuillTesting::AppProcess;
using QuillTesting::shell;
using Foundation::Value;

namespace {

// The whole page is its PiP button: a click anywhere on it plays the video
// and asks for picture-in-picture. The title counts the clicks and follows
// the video's time, so that the automation dump shows both; it says "0
// clicks" once the button listens.
constexpr const char* pageWithItsOwnPipButton = R"HTML(<!DOCTYPE html><title>loading</title>
<body style="margin:0">
<video src="/clip.webm" loop muted playsinline style="width:320px;height:180px;display:block"></video>
<button id="pip" style="position:fixed;left:0;top:0;width:100%;height:100%;opacity:0.2">Picture in picture</button>
<script>
var clicks = 0, video = document.querySelector('video');
function show() { document.title = clicks + ' clicks, ' + Math.floor(video.currentTime) + ' s'; }
document.getElementById('pip').addEventListener('click', function () {
    clicks++;
    video.play();
    video.requestPictureInPicture();
    show();
});
video.addEventListener('timeupdate', show);
document.title = '0 clicks';
</script>)HTML";

class PictureInPictureE2ETest : public QuillTesting::DesktopWindowTest {
protected:
    // Keeps a favourite in the app's store before it starts (typed, a
    // loopback address would become a web search).
    void addFavorite(const std::string& title, const std::string& address)
    {
        ObjectStore::ObjectSchema::registerType<Quillscope::FavoriteObject>();
        auto database = ObjectStore::Database::open(Quillscope::DatabaseService::storeConfiguration());
        ASSERT_TRUE(database) << database.error().localizedDescription();
        auto favorite = Quillscope::FavoriteObject::create();
        favorite->title = title;
        favorite->urlString = address;
        ASSERT_TRUE(Quillscope::DatabaseService(database.value()).add(favorite));
    }

    // A field of a window the "pip" command describes (null when absent).
    static Value field(const Value& window, const std::string& key)
    {
        const Value* value = window.find(key);
        return value ? *value : Value();
    }

    // The floating windows the app has open now.
    static Value::Array pipWindows(AppProcess& app)
    {
        auto answer = app.request(R"({"cmd":"pip"})");
        if (!answer || !(*answer)["windows"].asArray())
            return {};
        return *(*answer)["windows"].asArray();
    }

    // The dump's view with this accessibility identifier.
    static std::optional<Value::Dictionary> viewWithId(const Value& node, const std::string& id)
    {
        if (auto* dictionary = node.asDictionary()) {
            if (auto it = dictionary->find("accessibilityIdentifier"); it != dictionary->end() && it->second == Value(id))
                return *dictionary;
            for (const auto& [key, child] : *dictionary)
                if (auto found = viewWithId(child, id))
                    return found;
        } else if (auto* array = node.asArray()) {
            for (const auto& child : *array)
                if (auto found = viewWithId(child, id))
                    return found;
        }
        return std::nullopt;
    }

    static std::string pageTitle(AppProcess& app)
    {
        auto dump = app.request(R"({"cmd":"dump"})");
        auto webView = dump ? viewWithId(Value(*dump), "browserWebView") : std::nullopt;
        if (!webView || !webView->count("title"))
            return {};
        auto* title = webView->at("title").asString();
        return title ? *title : std::string();
    }

    // "N clicks, T s" -> {N, T}.
    static std::pair<int, int> clicksAndSeconds(const std::string& title)
    {
        int clicks = -1, seconds = -1;
        std::sscanf(title.c_str(), "%d clicks, %d s", &clicks, &seconds);
        return { clicks, seconds };
    }

    // A real click of the pointer at a point of an X window.
    static void click(const std::string& window, int x, int y)
    {
        shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // A real drag of the pointer from a point of an X window, in a few steps.
    static void drag(const std::string& window, int x, int y, int dx, int dy)
    {
        shell("xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
        for (int step = 1; step <= 4; ++step)
            shell("sleep 0.05; xdotool mousemove_relative --sync -- " + std::to_string(dx / 4) + " " + std::to_string(dy / 4));
        shell("sleep 0.05; xdotool mouseup 1");
    }

    // The floating window's close control (✕): the rightmost of the two
    // round controls, at its top-right corner or, for a page, in the bar
    // under the video, left of the grip.
    static void clickClose(const std::string& floating, const Value& window)
    {
        int width = int(field(window, "width").asInteger().value_or(0));
        int height = int(field(window, "height").asInteger().value_or(0));
        int bar = int(field(window, "barHeight").asInteger().value_or(0));
        if (bar > 0)
            click(floating, width - 36, height - bar / 2);
        else
            click(floating, width - 17, 20);
    }

    static bool isKeptAboveOnTheXServer(const std::string& window)
    {
        return shell("xprop -id " + window + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
    }

    // Two minutes of the colour bars scrolling sideways, 16:9.
    static std::string colourfulClip()
    {
        return QuillTesting::webmClip(320, 180, 600, 5, QuillTesting::colourfulMovingPicture);
    }

    // Waits until the area of an X window shows a video playing (the
    // colourful clip); `what` names it in the failure.
    static void expectMovingPicture(AppProcess& app, const std::string& window, int x, int y, int width, int height, const char* what)
    {
        QuillTesting::MovingPicture picture;
        EXPECT_TRUE(runAppUntil(app, [&] { return picture.seen(QuillTesting::WindowPixels::read(window, x, y, width, height)); }, 60))
            << what << ": " << picture.describe();
        std::printf("%s: %s\n", what, picture.describe().c_str());
    }
};

TEST_F(PictureInPictureE2ETest, APagesOwnPipButtonClickedWithThePointerOpensTheFloatingWindow)
{
    QuillTesting::LoopbackHttpServer site;
    std::string clip = colourfulClip();
    ASSERT_FALSE(clip.empty()) << "gst-launch-1.0 could not make the clip";
    site.route("/clip.webm", QuillTesting::LoopbackHttpServer::Response::ok(clip, "video/webm"));
    site.route("/", QuillTesting::LoopbackHttpServer::Response::ok(pageWithItsOwnPipButton, "text/html"));
    site.start();
    addFavorite("Loopback", site.url("/"));

    auto app = launchStillWindow();
    ASSERT_TRUE(waitForFirstFrame(*app)) << app->standardError();
    ASSERT_TRUE(runAppUntil(*app, [&] {
        auto tap = app->request(R"({"cmd":"tap","text":"Loopback"})");
        return tap && (*tap)["ok"] == Value(true);
    })) << app->standardError();
    ASSERT_TRUE(runAppUntil(*app, [&] { return clicksAndSeconds(pageTitle(*app)).first == 0; })) << pageTitle(*app);
    EXPECT_TRUE(pipWindows(*app).empty());

    // The user clicks the page's own button (the page covers the web view).
    std::string main = windowId(*app);
    ASSERT_FALSE(main.empty()) << shell("xwininfo -root -tree");
    click(main, 195, 400);
    Value::Array windows;
    ASSERT_TRUE(runAppUntil(*app, [&] {
        windows = pipWindows(*app);
        return windows.size() == 1 && field(windows[0], "firstPaintSeconds").asDouble();
    })) << app->standardError();
    EXPECT_EQ(field(windows[0], "hostsWebView"), Value(true));
    EXPECT_EQ(field(windows[0], "pixelWidth"), Value(320));
    EXPECT_EQ(field(windows[0], "pixelHeight"), Value(180)); // the clip's 16:9, over the controls' bar
    std::string floating = windowNamed(*app, "Picture in Picture");
    ASSERT_FALSE(floating.empty()) << shell("xwininfo -root -tree");
    EXPECT_TRUE(isKeptAboveOnTheXServer(floating));
    expectMovingPicture(*app, floating, 0, 0, 320, 180, "the page's own button: the floating window");

    // In the floating window the page goes on: same page (one click counted), video playing.
    int startedAt = clicksAndSeconds(pageTitle(*app)).second;
    ASSERT_TRUE(runAppUntil(*app, [&] {
        auto [clicks, seconds] = clicksAndSeconds(pageTitle(*app));
        return clicks == 1 && seconds >= startedAt + 2;
    })) << pageTitle(*app);

    // The pointer on the window's close control: the window goes, the page is
    // back in the app window, still the same page, and its button works again.
    clickClose(floating, windows[0]);
    ASSERT_TRUE(runAppUntil(*app, [&] { return pipWindows(*app).empty(); })) << app->standardError();
    EXPECT_EQ(clicksAndSeconds(pageTitle(*app)).first, 1);
    auto webView = findView(*app, withProperty("accessibilityIdentifier", "browserWebView"));
    ASSERT_TRUE(webView);
    expectMovingPicture(*app, main, int(webView->x), int(webView->y), 320, 180, "the page's own button: back in the app's window");
    click(main, 195, 400);
    ASSERT_TRUE(runAppUntil(*app, [&] {
        windows = pipWindows(*app);
        return windows.size() == 1 && field(windows[0], "hostsWebView") == Value(true);
    })) << app->standardError();
    EXPECT_TRUE(runAppUntil(*app, [&] { return clicksAndSeconds(pageTitle(*app)).first == 2; })) << pageTitle(*app);

    EXPECT_EQ(app->quit(30), 0) << app->standardError();
}

// The browser's PiP button on an address typed in the home field: the page's
// video plays in the floating window, and back in the page when it closes.
// The browser takes only host names with a top-level domain, so the page is
// on a made-up host and the loopback server is the HTTP proxy that reaches it.
TEST_F(PictureInPictureE2ETest, ThePipButtonOnATypedAddressPlaysThePagesVideoInTheFloatingWindow)
{
    QuillTesting::LoopbackHttpServer site;
    std::string clip = colourfulClip();
    ASSERT_FALSE(clip.empty()) << "gst-launch-1.0 could not make the clip";
    site.route("/clip.webm", QuillTesting::LoopbackHttpServer::Response::ok(clip, "video/webm"));
    site.route("/video.html", QuillTesting::LoopbackHttpServer::Response::ok(
        R"(<!DOCTYPE html><title>Video page</title><body style="margin:0;background:white">)"
        R"(<video src="clip.webm" loop muted playsinline style="width:320px;height:180px;display:block"></video>)", "text/html"));
    site.start();
    setenv("http_proxy", site.url("").c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");

    auto app = launchStillWindow();
    ASSERT_TRUE(waitForFirstFrame(*app)) << app->standardError();
    std::string main = windowId(*app);
    ASSERT_FALSE(main.empty()) << shell("xwininfo -root -tree");
    xdotool(*app, "windowfocus --sync " + main);
    std::optional<FoundView> addressField;
    ASSERT_TRUE(runAppUntil(*app, [&] { return bool(addressField = findView(*app, withProperty("accessibilityIdentifier", "homeSearchField"))); }))
        << app->standardError();
    DesktopWindowTest::click(*app, main, addressField->centerX(), addressField->centerY());
    xdotool(*app, "type --delay 20 'http://video.example.com/video.html'");
    xdotool(*app, "key Return");
    std::optional<FoundView> webView;
    ASSERT_TRUE(runAppUntil(*app, [&] {
        webView = findView(*app, withProperty("title", "Video page"));
        return webView && webView->properties.at("loading") == Value(false);
    })) << app->standardError();

    auto pip = findView(*app, withProperty("accessibilityIdentifier", "browserPip"));
    ASSERT_TRUE(pip);
    DesktopWindowTest::click(*app, main, pip->centerX(), pip->centerY());
    Value::Array windows;
    ASSERT_TRUE(runAppUntil(*app, [&] {
        windows = pipWindows(*app);
        return windows.size() == 1 && field(windows[0], "hostsWebView") == Value(true) && field(windows[0], "firstPaintSeconds").asDouble();
    })) << app->standardError();
    EXPECT_EQ(field(windows[0], "pixelWidth"), Value(320));
    EXPECT_EQ(field(windows[0], "pixelHeight"), Value(180));
    std::string floating = windowNamed(*app, "Picture in Picture");
    ASSERT_FALSE(floating.empty()) << shell("xwininfo -root -tree");
    expectMovingPicture(*app, floating, 0, 0, 320, 180, "the browser's PiP button: the floating window");

    clickClose(floating, windows[0]);
    ASSERT_TRUE(runAppUntil(*app, [&] { return pipWindows(*app).empty(); })) << app->standardError();
    expectMovingPicture(*app, main, int(webView->x), int(webView->y), 320, 180, "the browser's PiP button: back in the app's window");

    EXPECT_EQ(app->quit(30), 0) << app->standardError();
}

TEST_F(PictureInPictureE2ETest, TheClockToolFloatsAboveAndClosesWithThePointer)
{
    auto app = launchStillWindow();
    ASSERT_TRUE(waitForFirstFrame(*app)) << app->standardError();
    for (const char* tile : { "PiP Tools", "PiP Watch" }) {
        ASSERT_TRUE(runAppUntil(*app, [&] {
            auto tap = app->request(std::string(R"({"cmd":"tap","text":")") + tile + R"("})");
            return tap && (*tap)["ok"] == Value(true);
        })) << tile;
    }
    // The PiP button is enabled once picture-in-picture is possible.
    ASSERT_TRUE(runAppUntil(*app, [&] {
        auto dump = app->request(R"({"cmd":"dump"})");
        auto button = dump ? viewWithId(Value(*dump), "pipButton") : std::nullopt;
        return button && (*button)["enabled"] == Value(true);
    }));
    auto console = app->consoleLines().size();
    ASSERT_EQ((*app->request(R"({"cmd":"tap","id":"pipButton"})"))["ok"], Value(true));

    // The window takes the clock's 10:3 (it opens at 16:9 when the clock has no frame yet).
    Value::Array windows;
    ASSERT_TRUE(runAppUntil(*app, [&] {
        windows = pipWindows(*app);
        return windows.size() == 1 && field(windows[0], "framesShown").asInteger().value_or(0) >= 3
            && field(windows[0], "width") == Value(320) && field(windows[0], "height") == Value(96);
    })) << Foundation::JSONSerialization::string(Value(windows)).value() << "\n" << app->standardError();
    EXPECT_EQ(field(windows[0], "hostsWebView"), Value(false));
    std::string floating = windowNamed(*app, "Picture in Picture");
    ASSERT_FALSE(floating.empty());
    EXPECT_TRUE(isKeptAboveOnTheXServer(floating));

    // Dragging the picture moves the window; dragging the grip in its
    // bottom-right corner resizes it, the clock's aspect kept.
    auto x = field(windows[0], "x").asInteger().value_or(0), y = field(windows[0], "y").asInteger().value_or(0);
    drag(floating, 100, 60, -200, -100);
    ASSERT_TRUE(runAppUntil(*app, [&] {
        windows = pipWindows(*app);
        return windows.size() == 1 && field(windows[0], "x") == Value(x - 200) && field(windows[0], "y") == Value(y - 100);
    })) << Foundation::JSONSerialization::string(Value(windows)).value();
    drag(floating, 314, 90, 80, 24);
    ASSERT_TRUE(runAppUntil(*app, [&] {
        windows = pipWindows(*app);
        return windows.size() == 1 && field(windows[0], "width") == Value(400);
    })) << Foundation::JSONSerialization::string(Value(windows)).value();
    EXPECT_EQ(field(windows[0], "height"), Value(120));

    clickClose(floating, windows[0]);
    ASSERT_TRUE(runAppUntil(*app, [&] { return pipWindows(*app).empty(); }));
    app->request(R"({"cmd":"run","seconds":0.5})");
    auto all = app->consoleLines();
    std::vector<std::string> lines(all.begin() + long(console), all.end());
    // Will start, the window's render sizes as it is shown and resized, then will stop.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "pictureInPictureControllerWillStartPictureInPicture(_:)");
    auto renderSize = std::find(lines.begin(), lines.end(), "CMVideoDimensions(width: 400, height: 120)");
    auto willStop = std::find(lines.begin(), lines.end(), "pictureInPictureControllerWillStopPictureInPicture(_:)");
    EXPECT_TRUE(renderSize < willStop && willStop != lines.end()) << ::testing::PrintToString(lines);
}

} // namespace

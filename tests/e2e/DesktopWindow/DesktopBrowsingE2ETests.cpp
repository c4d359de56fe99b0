// Browsing in the desktop window with the mouse and keyboard, as a person
// does: a link typed into the home screen's field opens its page in the
// browser screen, the page is kept as a favourite, the navigation bar's back
// button goes home, and the favourite's tile there opens the page again.
//
// The browser takes only host names with a top-level domain as addresses
// (a typed 127.0.0.1 is a web search), so the pages live on a made-up host
// and the loopback server stands in as the HTTP proxy that reaches it.
#include "DesktopWindowTest.h"
#include "LoopbackHttpServer.h"

namespace {

using QuillTesting::AppProcess;
using QuillTesting::LoopbackHttpServer;
using QuillTesting::shell;

constexpr const char* pageAddress = "http://cats.example.com/cats.html";
constexpr const char* pageTitle = "Loopback Cats";
constexpr const char* pageColor = "#2E8B57";

class DesktopBrowsingTest : public QuillTesting::DesktopWindowTest {
protected:
    void SetUp() override
    {
        DesktopWindowTest::SetUp();
        if (IsSkipped())
            return;
        server.route("/cats.html", LoopbackHttpServer::Response::ok(
            std::string("<html><head><title>") + pageTitle + "</title></head><body style=\"background:" + pageColor + "\">Cats</body></html>",
            "text/html"));
        server.start();
        auto proxy = server.url("");
        setenv("http_proxy", proxy.c_str(), 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
    }

    // The browser's web view once it shows the loopback page.
    std::optional<FoundView> waitForThePage(AppProcess& app)
    {
        std::optional<FoundView> webView;
        runAppUntil(app, [&] {
            webView = findView(app, withProperty("title", pageTitle));
            return webView && webView->properties.at("loading") == Foundation::Value(false);
        });
        return webView;
    }

    // The darkest grey level (0 black ... 1 white) the X server shows in an area of the window.
    static double darkestShade(double x, double y, double width, double height)
    {
        auto text = shell("import -window root -crop " + std::to_string(int(width)) + "x" + std::to_string(int(height)) + "+"
            + std::to_string(int(x)) + "+" + std::to_string(int(y)) + " -colorspace Gray -format '%[fx:minima]' info:- 2>/dev/null");
        return text.empty() ? 1 : std::stod(text);
    }

    LoopbackHttpServer server;
};

TEST_F(DesktopBrowsingTest, ALinkTypedInTheHomeFieldOpensItsPageAndItsFavouriteTileOpensItAgain)
{
    auto app = launchStillWindow();
    ASSERT_TRUE(waitForFirstFrame(*app)) << app->standardError();
    auto window = windowId(*app);
    ASSERT_FALSE(window.empty());
    xdotool(*app, "windowfocus --sync " + window);

    std::optional<FoundView> field;
    ASSERT_TRUE(runAppUntil(*app, [&] { return bool(field = findView(*app, withProperty("accessibilityIdentifier", "homeSearchField"))); }))
        << app->standardError();
    click(*app, window, field->centerX(), field->centerY());
    xdotool(*app, std::string("type --delay 20 '") + pageAddress + "'");
    xdotool(*app, "key Return");

    auto webView = waitForThePage(*app);
    ASSERT_TRUE(webView) << app->standardError();
    EXPECT_EQ(webView->properties.at("url"), Foundation::Value(pageAddress));
    EXPECT_EQ(server.requestCount("/cats.html"), 1u);
    // The page starts right below the navigation bar, which is not covered.
    auto bar = findView(*app, withProperty("class", "UINavigationBar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(webView->y, bar->y + bar->height);
    EXPECT_EQ(webView->height, 844 - 66 - webView->y);
    // The page is what the X server shows inside the web view's frame.
    EXPECT_TRUE(runAppUntil(*app, [&] { return screenColor(webView->centerX(), webView->centerY()) == pageColor; }))
        << screenColor(webView->centerX(), webView->centerY());

    // Kept as a favourite: the bookmark button asks for a name, Return saves it.
    auto bookmark = findView(*app, withProperty("accessibilityIdentifier", "browserBookmark"));
    ASSERT_TRUE(bookmark);
    click(*app, window, bookmark->centerX(), bookmark->centerY());
    ASSERT_TRUE(runAppUntil(*app, [&] { return bool(findView(*app, withProperty("class", "UIAlertControllerView"))); }));
    xdotool(*app, "type --delay 20 'Cats'");
    xdotool(*app, "key Return");
    ASSERT_TRUE(runAppUntil(*app, [&] { return !findView(*app, withProperty("class", "UIAlertControllerView")); }));

    // The navigation bar's back button, drawn and clicked like any button, goes home.
    auto back = findView(*app, withProperty("barButton", "back"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->properties.at("title"), Foundation::Value("PiP"));
    EXPECT_LT(darkestShade(back->x, back->y, back->width, back->height), 0.3);
    click(*app, window, back->centerX(), back->centerY());
    std::optional<FoundView> tile;
    ASSERT_TRUE(runAppUntil(*app, [&] { return bool(tile = findView(*app, withProperty("class", "FavoriteCollectionViewCell"))); }))
        << app->standardError();
    click(*app, window, tile->centerX(), tile->centerY());
    // A browser screen again (the home screen has no web view), on the stored address.
    auto again = waitForThePage(*app);
    ASSERT_TRUE(again) << app->standardError();
    EXPECT_EQ(again->properties.at("url"), Foundation::Value(pageAddress));

    app->send(R"({"cmd":"quit"})");
    EXPECT_EQ(app->waitForExit(20), 0) << app->standardError();
}

} // namespace

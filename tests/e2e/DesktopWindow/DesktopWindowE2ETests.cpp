// The app in its desktop window: started without --headless on a display
// (Xvfb in CI), seen from the X server and driven with real X input.
#include "DesktopWindowTest.h"

#include <thread>

using QuillTesting::AppProcess;
using QuillTesting::DesktopWindowTest;
using QuillTesting::shell;

namespace {

TEST_F(DesktopWindowTest, OpensItsWindowWithTheAppsNameIdAndSize)
{
    auto app = launchWindow();
    ASSERT_TRUE(waitForFirstFrame(*app)) << app->standardError();
    auto id = windowId(*app);
    ASSERT_FALSE(id.empty()) << shell("xwininfo -root -tree");
    EXPECT_EQ(shell("xdotool getwindowname " + id), "Quillscope\n");
    auto properties = shell("xprop -id " + id + " WM_CLASS _NET_WM_PID");
    EXPECT_NE(properties.find("\"org.quillscope.Quillscope\""), std::string::npos) << properties;
    auto geometry = shell("xwininfo -id " + id);
    EXPECT_NE(geometry.find("Width: 390"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Height: 844"), std::string::npos) << geometry;
    EXPECT_EQ(app->standardError().find("running headless"), std::string::npos) << app->standardError();

    // The automation channel sees the same window size as the screen's.
    auto dump = app->request(R"({"cmd":"dump"})");
    ASSERT_TRUE(dump);
    auto* window = (*dump)["window"].asDictionary();
    ASSERT_TRUE(window);
    EXPECT_EQ((*window).at("frame"), Foundation::Value(Foundation::Value::Array { 0.0, 0.0, 390.0, 844.0 }));

    EXPECT_EQ(app->quit(), 0) << app->standardError();
}

TEST_F(DesktopWindowTest, AnIdleWindowDrawsNoFrames)
{
    auto app = launchStillWindow();
    ASSERT_TRUE(waitForFirstFrame(*app)) << app->standardError();
    // Once the launch has settled (remote configuration, the first screen, its layout).
    ASSERT_TRUE(waitForTheHomeScreen(*app)) << app->standardError();
    auto before = app->request(R"({"cmd":"frames"})");
    app->request(R"({"cmd":"run","seconds":5})");
    auto after = app->request(R"({"cmd":"frames"})");
    ASSERT_TRUE(before && after) << app->standardError();
    EXPECT_EQ((*after)["frames"], (*before)["frames"]);
    EXPECT_EQ((*after)["paints"], (*before)["paints"]);
}

TEST_F(DesktopWindowTest, TheAutomationScreenshotIsWhatTheXServerShows)
{
    auto app = launchStillWindow();
    ASSERT_TRUE(waitForFirstFrame(*app)) << app->standardError();
    // The X server shows the window's last frame: compared once no other is to come.
    ASSERT_TRUE(waitForTheHomeScreen(*app)) << app->standardError();
    auto shot = (home() / "channel.png").string();
    auto answer = app->request(R"({"cmd":"screenshot","scale":1,"path":")" + shot + R"("})");
    ASSERT_TRUE(answer && (*answer)["ok"] == Foundation::Value(true)) << app->standardError();
    auto screen = (home() / "screen.png").string();
    shell("import -window root -crop 390x844+0+0 +repage " + screen);
    // ImageMagick counts the pixels that differ (on standard error).
    auto differing = shell("compare -metric AE " + shot + " " + screen + " null: 2>&1");
    EXPECT_EQ(differing, "0") << differing;
}

TEST_F(DesktopWindowTest, TheScreenFollowsTheWindowsSize)
{
    auto app = launchStillWindow();
    ASSERT_TRUE(waitForFirstFrame(*app)) << app->standardError();
    auto id = windowId(*app);
    ASSERT_FALSE(id.empty());
    shell("xdotool windowsize --sync " + id + " 600 900");
    Foundation::Value expected(Foundation::Value::Array { 0.0, 0.0, 600.0, 900.0 });
    EXPECT_TRUE(runAppUntil(*app, [&] {
        auto dump = app->request(R"({"cmd":"dump"})");
        auto* window = dump ? (*dump)["window"].asDictionary() : nullptr;
        return window && window->at("frame") == expected;
    }));
    // The home screen stretches with it (once it is shown and laid out at the
    // new size): the bar, the link field beside its clear button, the grid.
    std::optional<FoundView> field;
    runAppUntil(*app, [&] {
        field = findView(*app, withProperty("accessibilityIdentifier", "homeSearchField"));
        return field && field->width == 600 - 20 - 40 - 20;
    });
    ASSERT_TRUE(field) << app->standardError();
    EXPECT_EQ(field->width, 600 - 20 - 40 - 20);
    auto bar = findView(*app, withProperty("class", "UINavigationBar"));
    auto grid = findView(*app, withProperty("accessibilityIdentifier", "homeFavoritesGrid"));
    ASSERT_TRUE(bar && grid);
    EXPECT_EQ(bar->width, 600);
    EXPECT_EQ(field->y, bar->y + bar->height + 19);
    EXPECT_EQ(grid->width, 600);
    // The window manager is told the minimum size.
    auto hints = shell("xprop -id " + id + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 360 by 640"), std::string::npos) << hints;
}

TEST_F(DesktopWindowTest, AsAUserStartsItTheWindowStaysWhateverItsStandardInputUntilTold)
{
    // A launcher's or a script's standard input: at its end from the start.
    skipOnboarding();
    auto app = AppProcess::launchExactly(QUILLSCOPE_BINARY, {});
    ASSERT_TRUE(app);
    app->closeInput();
    // The launch work (and with it this line) runs after the first frame,
    // when a window that reads standard input would have met its end.
    ASSERT_TRUE(app->waitForRemoteValues(60)) << app->standardError();
    auto id = windowId(*app);
    ASSERT_FALSE(id.empty()) << app->standardError();
    // Still running its loop: made wider, the window draws its new part.
    shell("xdotool windowsize --sync " + id + " 600 900");
    auto deadline = AppProcess::Clock::now() + std::chrono::seconds(30);
    bool drawn = false;
    while (!drawn && AppProcess::Clock::now() < deadline)
        drawn = screenColor(590, 450) != "#000000";
    EXPECT_TRUE(drawn) << app->standardError();
    ASSERT_EQ(app->waitForExit(0), -1) << "the app ended by itself: " << app->standardError();
    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(20), 0) << app->standardError();
}

TEST_F(DesktopWindowTest, WithAutomationTheEndOfStandardInputEndsTheWindow)
{
    auto app = launchStillWindow();
    ASSERT_TRUE(waitForFirstFrame(*app)) << app->standardError();
    app->closeInput();
    EXPECT_EQ(app->waitForExit(20), 0) << app->standardError();
}

TEST_F(DesktopWindowTest, HeadlessStaysHeadlessOnADisplay)
{
    auto app = launchWindow({ "--headless" });
    auto dump = app->request(R"({"cmd":"dump"})");
    ASSERT_TRUE(dump);
    auto frames = app->request(R"({"cmd":"frames"})");
    ASSERT_TRUE(frames);
    EXPECT_EQ((*frames)["ok"], Foundation::Value(false));
    EXPECT_EQ(app->quit(), 0);
}

} // namespace

namespace {

TEST(CommandLineTest, HelpAndVersionAnswerWithoutStartingTheApp)
{
    for (const char* option : { "--help", "--version" }) {
        SCOPED_TRACE(option);
        auto app = AppProcess::launchExactly(QUILLSCOPE_BINARY, { option });
        ASSERT_TRUE(app);
        EXPECT_EQ(app->waitForExit(20), 0);
        ASSERT_FALSE(app->lines().empty());
        if (std::string(option) == "--help") {
            EXPECT_EQ(app->lines().front(), "Usage: quillscope [OPTION...]");
            std::string all;
            for (auto& line : app->lines())
                all += line + "\n";
            for (const char* documented : { "--headless", "--virtual-clock", "--automation", "--no-automation", "--version" })
                EXPECT_NE(all.find(documented), std::string::npos) << documented;
        } else {
            EXPECT_EQ(app->lines().front(), "Quillscope 1.0 (build 1)");
        }
    }
}

} // namespace

// The app in its desktop window: started without --headless on a display
// (Xvfb in CI), seen from the X server and driven with real X input.
#include "AppProcess.h"
#include "PrivateXServer.h"
#include "QuillTest.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using QuillTesting::AppProcess;

namespace {

std::string shell(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        while (auto count = fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), count);
        pclose(pipe);
    }
    return output;
}

class DesktopWindowTest : public QuillTesting::QuillTest {
protected:
    void SetUp() override
    {
        // A display of our own: the window is at the top left, alone, with the focus.
        xServer = std::make_unique<QuillTesting::PrivateXServer>();
        if (!xServer->isRunning())
            GTEST_SKIP() << "needs Xvfb";
        setenv("QUILLSCOPE_HOME", home().c_str(), 1);
        setenv("QUILLSCOPE_SOFTWARE_RENDERING", "1", 1);
        // A request to an app that has ended answers nothing instead of ending the test.
        std::signal(SIGPIPE, SIG_IGN);
    }

    std::unique_ptr<AppProcess> launchWindow(std::vector<std::string> arguments = {})
    {
        auto app = AppProcess::launch(QUILLSCOPE_BINARY, arguments);
        EXPECT_TRUE(app);
        return app;
    }

    // A launch that stays on the still splash: no onboarding (its pages play video).
    std::unique_ptr<AppProcess> launchStillWindow()
    {
        std::filesystem::create_directories(home() / "config");
        std::ofstream(home() / "config" / "remote-config.json") << R"({"onboarding_enabled": false})";
        return launchWindow();
    }

    // Asks "frames" until the window has drawn its first frame.
    static std::optional<Foundation::Value::Dictionary> waitForFirstFrame(AppProcess& app, double seconds = 30)
    {
        auto deadline = AppProcess::Clock::now() + std::chrono::duration_cast<AppProcess::Clock::duration>(std::chrono::duration<double>(seconds));
        while (AppProcess::Clock::now() < deadline) {
            auto answer = app.request(R"({"cmd":"frames"})");
            if (!answer)
                return std::nullopt;
            if (auto frames = (*answer)["frames"].asInteger(); frames && *frames > 0)
                return answer;
            app.request(R"({"cmd":"run","seconds":0.1})");
        }
        return std::nullopt;
    }

    std::unique_ptr<QuillTesting::PrivateXServer> xServer;

    // The X window of the app's top-level window, found by the app's process id.
    static std::string windowId(const AppProcess& app)
    {
        auto text = shell("xdotool search --onlyvisible --pid " + std::to_string(app.pid()) + " --class org.quillscope.Quillscope 2>/dev/null | head -1");
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }
};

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

    app->send(R"({"cmd":"quit"})");
    EXPECT_EQ(app->waitForExit(20), 0) << app->standardError();
}

TEST_F(DesktopWindowTest, AnIdleWindowDrawsNoFrames)
{
    auto app = launchStillWindow();
    ASSERT_TRUE(waitForFirstFrame(*app)) << app->standardError();
    // Let the launch settle (remote configuration, first layout passes).
    app->request(R"({"cmd":"run","seconds":2})");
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
    app->request(R"({"cmd":"run","seconds":2})");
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
    auto app = launchWindow();
    ASSERT_TRUE(waitForFirstFrame(*app)) << app->standardError();
    auto id = windowId(*app);
    ASSERT_FALSE(id.empty());
    shell("xdotool windowsize --sync " + id + " 600 900");
    Foundation::Value expected(Foundation::Value::Array { 0.0, 0.0, 600.0, 900.0 });
    bool followed = false;
    for (int i = 0; i < 50 && !followed; ++i) {
        app->request(R"({"cmd":"run","seconds":0.1})");
        auto dump = app->request(R"({"cmd":"dump"})");
        auto* window = dump ? (*dump)["window"].asDictionary() : nullptr;
        followed = window && window->at("frame") == expected;
    }
    EXPECT_TRUE(followed);
    // The window manager is told the minimum size.
    auto hints = shell("xprop -id " + id + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 360 by 640"), std::string::npos) << hints;
}

TEST_F(DesktopWindowTest, HeadlessStaysHeadlessOnADisplay)
{
    auto app = launchWindow({ "--headless" });
    auto dump = app->request(R"({"cmd":"dump"})");
    ASSERT_TRUE(dump);
    auto frames = app->request(R"({"cmd":"frames"})");
    ASSERT_TRUE(frames);
    EXPECT_EQ((*frames)["ok"], Foundation::Value(false));
    app->send(R"({"cmd":"quit"})");
    EXPECT_EQ(app->waitForExit(20), 0);
}

} // namespace

namespace {

TEST(CommandLineTest, HelpAndVersionAnswerWithoutStartingTheApp)
{
    for (const char* option : { "--help", "--version" }) {
        SCOPED_TRACE(option);
        auto app = AppProcess::launch(QUILLSCOPE_BINARY, { option });
        ASSERT_TRUE(app);
        EXPECT_EQ(app->waitForExit(20), 0);
        ASSERT_FALSE(app->lines().empty());
        if (std::string(option) == "--help") {
            EXPECT_EQ(app->lines().front(), "Usage: quillscope [OPTION...]");
            std::string all;
            for (auto& line : app->lines())
                all += line + "\n";
            for (const char* documented : { "--headless", "--virtual-clock", "--no-automation", "--version" })
                EXPECT_NE(all.find(documented), std::string::npos) << documented;
        } else {
            EXPECT_EQ(app->lines().front(), "Quillscope 1.0 (build 1)");
        }
    }
}

} // namespace

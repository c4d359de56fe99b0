// DesktopWindowTest: the app in its desktop window on a display of the
// test's own (a private Xvfb: the window at the top left, alone, with the
// focus), driven through its automation channel and with real X input.
#pragma once

#include "AppProcess.h"
#include "PrivateXServer.h"
#include "QuillTest.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace QuillTesting {

inline std::string shell(const std::string& command)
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
    // A busy machine can take tens of seconds to load GTK and WebKitGTK before
    // the first answer; each request may use what is left of the wait.
    static std::optional<Foundation::Value::Dictionary> waitForFirstFrame(AppProcess& app, double seconds = 60)
    {
        auto deadline = AppProcess::Clock::now() + std::chrono::duration_cast<AppProcess::Clock::duration>(std::chrono::duration<double>(seconds));
        while (AppProcess::Clock::now() < deadline) {
            double left = std::chrono::duration<double>(deadline - AppProcess::Clock::now()).count();
            auto answer = app.request(R"({"cmd":"frames"})", std::max(left, 1.0));
            if (!answer)
                return std::nullopt;
            if (auto frames = (*answer)["frames"].asInteger(); frames && *frames > 0)
                return answer;
            app.request(R"({"cmd":"run","seconds":0.1})");
        }
        return std::nullopt;
    }

    std::unique_ptr<QuillTesting::PrivateXServer> xServer;

    // The X window of the app's main window.
    static std::string windowId(const AppProcess& app) { return windowNamed(app, "Quillscope"); }

    // A shown top-level window of the app with this title; empty when none.
    static std::string windowNamed(const AppProcess& app, const std::string& title)
    {
        auto text = shell("xdotool search --all --onlyvisible --pid " + std::to_string(app.pid()) + " --name '^" + title + "$' 2>/dev/null | head -1");
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }
};

} // namespace QuillTesting

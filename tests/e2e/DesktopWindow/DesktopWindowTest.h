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
#include <functional>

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
    using Dictionary = Foundation::Value::Dictionary;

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

    // The window with its automation channel (--automation) on the process's pipes.
    std::unique_ptr<AppProcess> launchWindow(std::vector<std::string> arguments = {})
    {
        auto app = AppProcess::launch(QUILLSCOPE_BINARY, arguments);
        EXPECT_TRUE(app);
        return app;
    }

    // The next launch skips onboarding (its pages play video).
    void skipOnboarding()
    {
        std::filesystem::create_directories(home() / "config");
        std::ofstream(home() / "config" / "remote-config.json") << R"({"onboarding_enabled": false})";
    }

    // A launch that stays on the still splash: no onboarding.
    std::unique_ptr<AppProcess> launchStillWindow()
    {
        skipOnboarding();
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

    // Runs the app's loop until the window has drawn all it had to: no frame
    // drawn over two turns of half a second in a row. A launch draws for a
    // while (the first screen, its layout, the remote values), longer on a
    // loaded machine.
    static bool waitUntilIdle(AppProcess& app, double seconds = 120)
    {
        auto deadline = AppProcess::Clock::now() + std::chrono::duration_cast<AppProcess::Clock::duration>(std::chrono::duration<double>(seconds));
        std::optional<Foundation::Value> last;
        int quietTurns = 0;
        while (AppProcess::Clock::now() < deadline) {
            auto answer = app.request(R"({"cmd":"frames"})");
            if (!answer)
                return false;
            auto frames = (*answer)["frames"];
            quietTurns = last && *last == frames ? quietTurns + 1 : 0;
            if (quietTurns == 2)
                return true;
            last = frames;
            app.request(R"({"cmd":"run","seconds":0.5})");
        }
        return false;
    }

    // The still window's first screen, the home screen, is shown and drawn.
    static bool waitForTheHomeScreen(AppProcess& app)
    {
        return runAppUntil(app, [&] { return bool(findView(app, withProperty("accessibilityIdentifier", "homeSearchField"))); })
            && waitUntilIdle(app);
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

    // The first view of the key window's tree (depth first, as dumped) that
    // `matches`, with its frame in window coordinates (for content that is
    // not scrolled: the dump gives no offsets).
    struct FoundView {
        Dictionary properties;
        double x, y, width, height;
        double centerX() const { return x + width / 2; }
        double centerY() const { return y + height / 2; }
    };
    static std::optional<FoundView> findView(AppProcess& app, const std::function<bool(const Dictionary&)>& matches)
    {
        auto dump = app.request(R"({"cmd":"dump"})");
        auto* window = dump ? (*dump)["window"].asDictionary() : nullptr;
        return window ? findIn(*window, 0, 0, matches) : std::nullopt;
    }
    static std::function<bool(const Dictionary&)> withProperty(std::string name, std::string value)
    {
        return [name, value](const Dictionary& view) {
            auto found = view.find(name);
            return found != view.end() && found->second == Foundation::Value(value);
        };
    }

    // The colour the X server shows at a point of the window, as "#RRGGBB".
    static std::string screenColor(double x, double y)
    {
        auto text = shell("import -window root -crop 1x1+" + std::to_string(int(x)) + "+" + std::to_string(int(y))
            + " -depth 8 -format '#%[hex:u]' info:- 2>/dev/null");
        return text.substr(0, 7);
    }

    // Runs the app's loop in short steps until `done` holds (real time).
    static bool runAppUntil(AppProcess& app, const std::function<bool()>& done, double seconds = 60)
    {
        auto deadline = AppProcess::Clock::now() + std::chrono::duration_cast<AppProcess::Clock::duration>(std::chrono::duration<double>(seconds));
        while (!done()) {
            if (AppProcess::Clock::now() >= deadline || !app.request(R"({"cmd":"run","seconds":0.2})"))
                return false;
        }
        return true;
    }

    // Real X input into the window: `arguments` for xdotool, then a short
    // turn of the app's loop so that GTK has read the events.
    static void xdotool(AppProcess& app, const std::string& arguments)
    {
        EXPECT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
        app.request(R"({"cmd":"run","seconds":0.3})");
    }
    static void click(AppProcess& app, const std::string& window, double x, double y)
    {
        xdotool(app, "mousemove --window " + window + " " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " click 1");
    }

private:
    static std::optional<FoundView> findIn(const Dictionary& view, double originX, double originY,
        const std::function<bool(const Dictionary&)>& matches)
    {
        auto number = [](const Foundation::Value& value) { return value.asDouble().value_or(0); };
        auto frame = view.find("frame");
        auto* rect = frame != view.end() ? frame->second.asArray() : nullptr;
        if (!rect || rect->size() != 4)
            return std::nullopt;
        double x = originX + number((*rect)[0]), y = originY + number((*rect)[1]);
        if (matches(view))
            return FoundView { view, x, y, number((*rect)[2]), number((*rect)[3]) };
        auto subviews = view.find("subviews");
        auto* children = subviews != view.end() ? subviews->second.asArray() : nullptr;
        for (const auto& child : children ? *children : Foundation::Value::Array {}) {
            if (auto* dictionary = child.asDictionary()) {
                if (auto found = findIn(*dictionary, x, y, matches))
                    return found;
            }
        }
        return std::nullopt;
    }
};

} // namespace QuillTesting

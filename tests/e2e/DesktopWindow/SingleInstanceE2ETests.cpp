// One window per data folder: with a session bus, a second launch on the
// same folder brings the first window forward and ends; a launch on another
// folder runs beside it.
#include "DesktopWindowTest.h"

#include <csignal>
#include <sstream>

using QuillTesting::AppProcess;
using QuillTesting::DesktopWindowTest;
using QuillTesting::PrivateSessionBus;
using QuillTesting::shell;

namespace {

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The top-level windows of the display, top first, as xwininfo lists them
// (no window manager: they are the root's children).
std::vector<std::string> stackingOrder()
{
    std::vector<std::string> ids;
    std::istringstream lines(shell("xwininfo -root -children"));
    for (std::string line; std::getline(lines, line);) {
        auto start = line.find("0x");
        if (start == std::string::npos || line.find("child") != std::string::npos || line.find("Root window") != std::string::npos)
            continue;
        ids.push_back(line.substr(start, line.find(' ', start) - start));
    }
    return ids;
}

// Whether window `upper` lies above window `lower` (ids as xdotool prints them, decimal).
bool isAbove(const std::string& upper, const std::string& lower)
{
    auto hex = [](const std::string& decimal) {
        std::ostringstream text;
        text << "0x" << std::hex << std::stoul(decimal);
        return text.str();
    };
    auto order = stackingOrder();
    auto up = std::find(order.begin(), order.end(), hex(upper));
    auto down = std::find(order.begin(), order.end(), hex(lower));
    return up != order.end() && down != order.end() && up < down;
}

class SingleInstanceTest : public DesktopWindowTest {
protected:
    void SetUp() override
    {
        DesktopWindowTest::SetUp();
        if (IsSkipped())
            return;
        bus = std::make_unique<PrivateSessionBus>();
        if (!bus->isRunning())
            GTEST_SKIP() << "needs dbus-daemon";
    }
    void TearDown() override
    {
        if (coverPid > 0)
            kill(coverPid, SIGTERM);
        bus.reset();
    }

    // A window of another program over the whole display.
    std::string coverTheDisplay(AppProcess& app)
    {
        coverPid = std::stoi(trimmed(shell("xmessage -geometry 1280x1024+0+0 cover >/dev/null 2>&1 & echo $!")));
        std::string cover;
        EXPECT_TRUE(runAppUntil(app, [&] {
            cover = trimmed(shell("xdotool search --onlyvisible --class Xmessage 2>/dev/null | head -1"));
            return !cover.empty();
        }));
        return cover;
    }

    std::unique_ptr<PrivateSessionBus> bus;
    pid_t coverPid { -1 };
};

TEST_F(SingleInstanceTest, ASecondLaunchOnTheSameDataFolderBringsTheFirstWindowForwardAndEnds)
{
    auto first = launchStillWindow();
    ASSERT_TRUE(waitForFirstFrame(*first)) << first->standardError();
    auto window = windowId(*first);
    ASSERT_FALSE(window.empty());
    auto cover = coverTheDisplay(*first);
    ASSERT_FALSE(cover.empty());
    ASSERT_TRUE(runAppUntil(*first, [&] { return isAbove(cover, window); })) << shell("xwininfo -root -children");

    auto second = launchWindow();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->waitForExit(60), 0) << second->standardError();
    EXPECT_NE(second->standardError().find("Quillscope is already open on the data folder"), std::string::npos) << second->standardError();
    EXPECT_TRUE(runAppUntil(*first, [&] { return isAbove(window, cover); }, 20)) << shell("xwininfo -root -children");
    EXPECT_TRUE(windowNamed(*second, "Quillscope").empty());

    // Another data folder is another profile: it runs beside the first.
    QuillTesting::TemporaryDirectory otherHome;
    setenv("QUILLSCOPE_HOME", otherHome.path().c_str(), 1);
    auto other = launchWindow();
    ASSERT_TRUE(waitForFirstFrame(*other)) << other->standardError();
    EXPECT_FALSE(windowId(*other).empty());
    EXPECT_EQ(other->quit(), 0) << other->standardError();
    setenv("QUILLSCOPE_HOME", home().c_str(), 1);

    // The first copy still answers, and once it has ended the folder is free again.
    EXPECT_TRUE(first->request(R"({"cmd":"dump"})"));
    EXPECT_EQ(first->quit(), 0) << first->standardError();
    auto again = launchStillWindow();
    ASSERT_TRUE(waitForFirstFrame(*again)) << again->standardError();
    EXPECT_EQ(again->quit(), 0) << again->standardError();
}

} // namespace

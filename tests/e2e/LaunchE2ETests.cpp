// Launches the built app headless, with no backend server and a fresh home,
// and checks what a user (or a tool) sees of the launch.
#include "AppProcess.h"
#include "QuillTest.h"
#include "UIKit/UIImage.h"

#include <gmock/gmock.h>

#include <regex>

using QuillTesting::AppProcess;
using Foundation::Value;

namespace {

// Each test starts its own copy of the binary and reads the nested parts of its JSON answers
// through dictionary.
class LaunchE2ETest : public QuillTesting::RealTimeQuillTest {
protected:
    // The entries in unset are environment variable names that the child starts without. A failed
    // start is recorded with EXPECT, not ASSERT, and the null pointer is returned so that each
    // test stops at its own ASSERT_TRUE(app).
    std::unique_ptr<AppProcess> launch(std::vector<std::string> arguments, std::vector<std::string> unset = {})
    {
        auto process = AppProcess::launch(QUILLSCOPE_BINARY, arguments, unset);
        EXPECT_TRUE(process) << "cannot start " << QUILLSCOPE_BINARY;
        return process;
    }

    // Gives the dictionary under key, or a shared static empty one when the key is absent or holds
    // another kind of value. Callers can therefore chain .at() without a null check, and the
    // returned reference stays valid after the call.
    static const Value::Dictionary& dictionary(const Value::Dictionary& in, const std::string& key)
    {
        static const Value::Dictionary empty;
        auto it = in.find(key);
        return it != in.end() && it->second.asDictionary() ? *it->second.asDictionary() : empty;
    }
};

TEST_F(LaunchE2ETest, TheSplashIsTheRootOfTheKeyWindowAndTheLaunchIsLogged)
{
    auto app = launch({ "--headless" });
    ASSERT_TRUE(app);
    // The id sent with the request comes back in the answer, which is what the id check below
    // relies on.
    auto dump = app->request(R"({"cmd":"dump","id":1})");
    ASSERT_TRUE(dump) << app->standardError();
    EXPECT_EQ(dump->at("ok"), Value(true));
    EXPECT_EQ(dump->at("id"), Value(1));
    auto& root = dictionary(*dump, "rootViewController");
    // The splash, unless the embedded backend answered before this dump and
    // the first screen (onboarding, on a first launch) has replaced it.
    EXPECT_THAT(root.at("class"), testing::AnyOf(Value("UIHostingController<SplashView>"), Value("OnboardingViewController")));
    EXPECT_EQ(root.at("appearance"), Value("appeared"));
    auto& window = dictionary(*dump, "window");
    EXPECT_EQ(window.at("keyWindow"), Value(true));
    // The frame is x, y, width and height; the screenshot test below expects the same 390 by 844
    // in the PNG.
    EXPECT_EQ(window.at("frame"), (Value(Value::Array { 0.0, 0.0, 390.0, 844.0 })));
    auto& scene = dictionary(*dump, "scene");
    EXPECT_EQ(scene.at("activationState"), Value("foregroundActive"));
    EXPECT_EQ(scene.at("delegate"), Value("SceneDelegate"));

    // With no server the embedded backend answers: one sign-in line and the
    // two lines of the remote-configuration fetch.
    std::regex signedIn("Logged in: [A-Za-z0-9]+ - Anonymous");
    ASSERT_TRUE(app->waitForLine([&](const std::string& line) { return std::regex_match(line, signedIn); }, 60));
    ASSERT_TRUE(app->waitForRemoteValues());

    auto quit = app->request(R"({"cmd":"quit"})");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->at("ok"), Value(true));
    EXPECT_EQ(app->waitForExit(20), 0);

    auto console = app->consoleLines();
    // Counts the console lines that match a predicate, so each check below pins an exact number of
    // lines rather than just their presence.
    auto count = [&](const std::function<bool(const std::string&)>& match) { return std::count_if(console.begin(), console.end(), match); };
    EXPECT_EQ(count([&](const std::string& line) { return std::regex_match(line, signedIn); }), 1);
    EXPECT_EQ(count([](const std::string& line) { return line.rfind("RemoteConfigManager: Config fetched with status ", 0) == 0; }), 1);
    // The total of two with this prefix, beside the single fetched-status line, leaves room for
    // only one other RemoteConfigManager line.
    EXPECT_EQ(count([](const std::string& line) { return line.rfind("RemoteConfigManager: ", 0) == 0; }), 2);
    auto fetched = std::find_if(console.begin(), console.end(), [](auto& line) { return line.rfind("RemoteConfigManager: Config fetched", 0) == 0; });
    auto retrieved = std::find(console.begin(), console.end(), "RemoteConfigManager: Remote config values retrieved!");
    // Console lines keep output order, so comparing the two iterators checks that the fetch is
    // logged before the values are reported retrieved.
    EXPECT_LT(fetched, retrieved);
}

TEST_F(LaunchE2ETest, UnderTheVirtualClockTimeMovesOnlyWhenTold)
{
    auto app = launch({ "--virtual-clock" });
    ASSERT_TRUE(app);
    // Virtual time advances by exactly the requested amount, so elapsed is compared for equality.
    auto ran = app->request(R"({"cmd":"run","seconds":1.5})");
    ASSERT_TRUE(ran) << app->standardError();
    EXPECT_EQ(ran->at("clock"), Value("virtual"));
    EXPECT_EQ(ran->at("elapsed"), Value(1.5));
    // A run without seconds is refused with ok false, yet the app keeps answering: the dump that
    // follows still succeeds.
    auto bad = app->request(R"({"cmd":"run"})");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->at("ok"), Value(false));
    auto dump = app->request(R"({"cmd":"dump"})");
    ASSERT_TRUE(dump);
    EXPECT_EQ(dictionary(*dump, "window").at("class"), Value("UIWindow"));
    app->closeInput(); // the end of input ends the app
    EXPECT_EQ(app->waitForExit(20), 0);
}

TEST_F(LaunchE2ETest, WithoutADisplayTheAppRunsHeadlessAndSigtermEndsIt)
{
    // Removing DISPLAY and WAYLAND_DISPLAY from the child's environment leaves it no display, and
    // the expected stderr line shows that it falls back to headless.
    auto app = launch({ "--no-automation" }, { "DISPLAY", "WAYLAND_DISPLAY" });
    ASSERT_TRUE(app);
    // Wait for the launch to be under way, then ask the app to end.
    ASSERT_TRUE(app->waitForLine([](const std::string& line) { return line.rfind("RemoteConfigManager: ", 0) == 0; }, 60));
    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(20), 0);
    EXPECT_NE(app->standardError().find("running headless"), std::string::npos) << app->standardError();
}

TEST_F(LaunchE2ETest, TheInputCommandsNameWhatIsNotOnScreenAndTheScreenshotIsThePngOfTheWindow)
{
    auto app = launch({ "--virtual-clock" });
    ASSERT_TRUE(app);
    // A tap on text that is not shown fails with an error that names the text it looked for.
    auto tap = app->request(R"({"cmd":"tap","text":"Settings"})");
    ASSERT_TRUE(tap) << app->standardError();
    EXPECT_EQ(tap->at("ok"), Value(false));
    EXPECT_EQ(tap->at("error"), Value("nothing on screen with text \"Settings\""));
    auto type = app->request(R"({"cmd":"type","text":"example.org"})");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->at("ok"), Value(false));

    // The screenshot goes into the test's home folder and is decoded back, so both the answer's
    // width and the file's pixel size are checked.
    auto path = (home() / "first-screen.png").string();
    auto shot = app->request(R"({"cmd":"screenshot","path":")" + path + R"("})");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->at("ok"), Value(true)) << app->standardError();
    EXPECT_EQ(shot->at("width"), Value(390));
    auto image = UIKit::UIImage::withContentsOfFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 390);
    EXPECT_EQ(image->size().height, 844);
    EXPECT_EQ(app->quit(), 0);
}

} // namespace

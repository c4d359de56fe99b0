// The first screens of the real binary, headless: onboarding on a first
// launch, walked through to the tab the remote values select; later launches
// and the remote flag off going straight to the tab bar; leaving the splash
// on time with the backend down; and the remote values of a launch that
// quits at once still there for the next one.
#include "AppProcess.h"
#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include "Foundation/FileData.h"
#include "Foundation/Paths.h"

#include <fstream>

using QuillTesting::AppProcess;
using QuillTesting::LoopbackHttpServer;
using Foundation::Value;

namespace {

class OnboardingE2ETest : public QuillTesting::RealTimeQuillTest {
protected:
    std::unique_ptr<AppProcess> launch(std::vector<std::string> arguments = { "--headless" })
    {
        auto process = AppProcess::launch(QUILLSCOPE_BINARY, arguments);
        EXPECT_TRUE(process) << "cannot start " << QUILLSCOPE_BINARY;
        return process;
    }

    // The class of the key window's root view controller.
    static std::string rootClass(AppProcess& app)
    {
        auto dump = app.request(R"({"cmd":"dump"})");
        if (!dump)
            return "no answer";
        auto root = dump->find("rootViewController");
        if (root == dump->end() || !root->second.asDictionary())
            return "no root";
        auto name = root->second.asDictionary()->find("class");
        return name != root->second.asDictionary()->end() && name->second.asString() ? *name->second.asString() : "no class";
    }

    // The tab bar's selected index and the screen shown, e.g. "2 SettingsViewController".
    static std::string shownTab(AppProcess& app)
    {
        auto dump = app.request(R"({"cmd":"dump"})");
        if (!dump)
            return "no answer";
        auto* root = (*dump)["rootViewController"].asDictionary();
        auto index = root ? (*root)["selectedIndex"].asInteger() : std::nullopt;
        auto window = Foundation::JSONSerialization::string((*dump)["window"]);
        if (!index || !window)
            return "no tab bar";
        std::string shown;
        for (const char* screen : { "MainViewController", "PipToolsViewController", "SettingsViewController" }) {
            if (window.value().find("\"controller\":\"" + std::string(screen) + "\"") != std::string::npos)
                shown += std::string(shown.empty() ? "" : " and ") + screen;
        }
        return std::to_string(*index) + " " + shown;
    }

    void useServer(const std::string& url)
    {
        auto options = home() / "BackendOptions.plist";
        std::ofstream(options) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                  "<key>PROJECT_ID</key><string>quillscope</string><key>SERVER_URL</key><string>"
                               << url << "</string></dict></plist>\n";
        setenv("QUILLSCOPE_BACKEND_OPTIONS", options.c_str(), 1);
    }
    ~OnboardingE2ETest() override { unsetenv("QUILLSCOPE_BACKEND_OPTIONS"); }
};

// Waits (running the app's loop) until the root is `wanted`, or as long as a
// loaded machine may take to get there.
std::string waitForRoot(AppProcess& app, const std::string& wanted, const std::function<std::string(AppProcess&)>& rootClass)
{
    auto deadline = AppProcess::Clock::now() + std::chrono::seconds(60);
    std::string root;
    while ((root = rootClass(app)) != wanted && AppProcess::Clock::now() < deadline)
        app.request(R"({"cmd":"run","seconds":0.1})");
    return root;
}

TEST_F(OnboardingE2ETest, AFirstLaunchWithDefaultValuesShowsTheFirstOnboardingPageWithItsVideo)
{
    auto app = launch();
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForRemoteValues());
    EXPECT_EQ(waitForRoot(*app, "OnboardingViewController", rootClass), "OnboardingViewController") << app->standardError();
    auto dump = app->request(R"({"cmd":"dump"})");
    ASSERT_TRUE(dump);
    auto json = Foundation::JSONSerialization::string(Value(*dump));
    std::string text = json ? json.value() : "";
    EXPECT_NE(text.find("Chat and watch videos at\\nthe same time"), std::string::npos);
    EXPECT_NE(text.find("\"title\":\"CONTINUE\""), std::string::npos);
    EXPECT_NE(text.find("onboarding_1.mov"), std::string::npos);
    EXPECT_EQ(app->quit(), 0);
}

TEST_F(OnboardingE2ETest, FourContinueTapsReachTheTabThatMainTabIndexSelectsAndLaterLaunchesGoStraightThere)
{
    // On the virtual clock, so that the 1.5 s cap cannot pass before the
    // remote values are read (time stands still until the test runs it).
    auto remote = Foundation::Paths::configDirectory() / "remote-config.json";
    std::filesystem::create_directories(remote.parent_path());
    std::ofstream(remote) << R"({"mainTabIndex": 2})";
    {
        auto app = launch({ "--headless", "--virtual-clock" });
        ASSERT_TRUE(app);
        ASSERT_TRUE(app->waitForRemoteValues()) << app->standardError();
        ASSERT_EQ(rootClass(*app), "OnboardingViewController");
        for (int tap = 0; tap < 4; ++tap) {
            EXPECT_EQ(rootClass(*app), "OnboardingViewController") << "before tap " << tap + 1;
            auto tapped = app->request(R"({"cmd":"tap","text":"CONTINUE"})");
            ASSERT_TRUE(tapped) << app->standardError();
            EXPECT_EQ(tapped->at("ok"), Value(true)) << tap;
            app->request(R"({"cmd":"run","seconds":0.5})"); // the cross-fade
        }
        EXPECT_EQ(rootClass(*app), "TabBarViewController");
        EXPECT_EQ(shownTab(*app), "2 SettingsViewController");
        EXPECT_EQ(app->quit(), 0);
    }
    auto preferences = Foundation::readFile(Foundation::Paths::configDirectory() / "preferences.plist");
    ASSERT_TRUE(preferences);
    std::string text(preferences.value().begin(), preferences.value().end());
    auto key = text.find("<key>isOnboardingShown</key>");
    ASSERT_NE(key, std::string::npos) << text;
    EXPECT_EQ(text.find("<true/>", key), text.find('<', key + 27)) << text;

    // The next launch, and a first launch with the remote flag off, route
    // straight to the tab bar: it is the first screen after the splash.
    struct Case {
        const char* name;
        bool firstLaunch;
        const char* remoteValues;
        const char* tab;
    };
    for (auto& c : { Case { "next launch", false, R"({"mainTabIndex": 1})", "1 PipToolsViewController" },
             Case { "flag off", true, R"({"onboarding_enabled": false})", "0 MainViewController" } }) {
        SCOPED_TRACE(c.name);
        if (c.firstLaunch)
            std::filesystem::remove(Foundation::Paths::configDirectory() / "preferences.plist");
        std::ofstream(remote) << c.remoteValues;
        auto app = launch({ "--headless", "--virtual-clock" });
        ASSERT_TRUE(app);
        ASSERT_TRUE(app->waitForRemoteValues()) << app->standardError();
        EXPECT_EQ(rootClass(*app), "TabBarViewController");
        app->request(R"({"cmd":"run","seconds":0.5})");
        EXPECT_EQ(shownTab(*app), c.tab);
        EXPECT_EQ(app->quit(), 0);
    }
}

TEST_F(OnboardingE2ETest, WithTheBackendDownTheAppLeavesTheSplashWithin1_5s)
{
    // Nothing listens (refused at once), and a server that never answers (the 1.5 s cap).
    LoopbackHttpServer hanging;
    hanging.route("/v1/projects/quillscope/anonymous-users", LoopbackHttpServer::Response::json("{}").after(std::chrono::seconds(30)));
    hanging.route("/v1/projects/quillscope/remote-config", LoopbackHttpServer::Response::json("{}").after(std::chrono::seconds(30)));
    hanging.start();
    for (auto& server : { LoopbackHttpServer::refusedURL("/"), hanging.url("/") }) {
        SCOPED_TRACE(server);
        useServer(server);
        auto app = launch({ "--headless", "--virtual-clock" });
        ASSERT_TRUE(app);
        auto ran = app->request(R"({"cmd":"run","seconds":1.5})");
        ASSERT_TRUE(ran) << app->standardError();
        EXPECT_EQ(rootClass(*app), "OnboardingViewController") << app->standardError();
        EXPECT_EQ(app->quit(), 0);
    }
}

TEST_F(OnboardingE2ETest, ValuesActivatedJustBeforeAQuitAreThereForTheNextLaunch)
{
    auto remote = Foundation::Paths::configDirectory() / "remote-config.json";
    std::filesystem::create_directories(remote.parent_path());
    auto stored = Foundation::Paths::dataDirectory() / "AppBackend" / "remote-config.json";
    for (int launchNumber = 0; launchNumber < 5; ++launchNumber) {
        std::filesystem::remove(stored);
        std::ofstream(remote) << "{\"mainTabIndex\": " << launchNumber << "}";
        auto app = launch();
        ASSERT_TRUE(app);
        ASSERT_TRUE(app->waitForRemoteValues());
        app->closeInput(); // quit at once
        ASSERT_EQ(app->waitForExit(20), 0);
        auto bytes = Foundation::readFile(stored);
        ASSERT_TRUE(bytes) << "launch " << launchNumber;
        std::string text(bytes.value().begin(), bytes.value().end());
        EXPECT_NE(text.find("\"mainTabIndex\": " + std::to_string(launchNumber)), std::string::npos) << text;
        EXPECT_TRUE(std::filesystem::exists(Foundation::Paths::dataDirectory() / "AppBackend" / "local-user.json"));
    }
}

} // namespace

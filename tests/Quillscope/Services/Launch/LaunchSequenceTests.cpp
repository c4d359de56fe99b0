// The application delegate's launch with the app's own resources (the
// embedded local backend), on the virtual clock.
#include "App/AppDelegate.h"

#include "Services/RemoteConfigKey.h"
#include "Services/RemoteConfigManager.h"
#include "Services/SessionManager.h"

#include "AppBackend/App.h"
#include "AppBackend/LocalBackendProvider.h"
#include "AppBackend/User.h"

#include "Foundation/NotificationCenter.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UISceneSession.h"

#include "QuillTest.h"

#include <fstream>

using namespace Quillscope;

namespace {

class LaunchSequenceTest : public QuillTesting::QuillTest {
protected:
    LaunchSequenceTest()
    {
        for (const char* name : { RemoteConfigManager::didFetchAndActivateNotification, SessionManager::userUpdatedNotification }) {
            m_tokens.push_back(Foundation::NotificationCenter::defaultCenter().addObserver(name, nullptr, nullptr,
                [this](const Foundation::Notification& notification) { m_posted.push_back(notification.name); }));
        }
    }
    ~LaunchSequenceTest() override
    {
        for (auto& token : m_tokens)
            Foundation::NotificationCenter::defaultCenter().removeObserver(token);
    }

    std::vector<Foundation::NotificationCenter::ObserverToken> m_tokens;
    std::vector<std::string> m_posted;
};

} // namespace

TEST_F(LaunchSequenceTest, LaunchConfiguresStartsRemoteConfigAndSignsInWithoutWaiting)
{
    auto delegate = AppDelegate::create();
    UIKit::LaunchOptions options { { "UIApplicationLaunchOptionsURLKey", "https://example.org/opened" } };
    EXPECT_TRUE(delegate->didFinishLaunchingWithOptions(UIKit::UIApplication::shared(), options));

    // Configured, started, nothing finished yet.
    ASSERT_TRUE(AppBackend::App::defaultApp());
    EXPECT_TRUE(std::dynamic_pointer_cast<AppBackend::LocalBackendProvider>(AppBackend::App::defaultApp()->provider()));
    EXPECT_TRUE(RemoteConfigManager::shared()->timeout());
    EXPECT_FALSE(RemoteConfigManager::shared()->didFetchAndActivate());
    EXPECT_EQ(SessionManager::shared()->user(), nullptr);
    EXPECT_TRUE(m_posted.empty());

    ASSERT_TRUE(runUntil([&] { return consoleLines().size() == 3; }));
    auto user = SessionManager::shared()->user();
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->isAnonymous());
    auto lines = consoleLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Logged in: " + user->uid() + " - Anonymous"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "RemoteConfigManager: Remote config values retrieved!"), 1);
    EXPECT_EQ(std::count(m_posted.begin(), m_posted.end(), "didFetchAndActivate"), 1);
    EXPECT_EQ(std::count(m_posted.begin(), m_posted.end(), "userUpdated"), 1);
    EXPECT_TRUE(RemoteConfigKey::onboardingEnabled.boolValue());
}

TEST_F(LaunchSequenceTest, TheUsersLocalRemoteValuesApplyAndTheUserStaysTheSame)
{
    std::filesystem::create_directories(home() / "config");
    std::ofstream(home() / "config" / "remote-config.json") << R"({"onboarding_enabled": false})";
    // A user from an earlier launch.
    std::filesystem::create_directories(AppBackend::LocalBackendProvider::userFile().parent_path());
    std::ofstream(AppBackend::LocalBackendProvider::userFile()) << R"({"uid": "earlierLaunchUser"})";

    AppDelegate::create()->didFinishLaunchingWithOptions(UIKit::UIApplication::shared(), {});
    ASSERT_TRUE(runUntil([&] { return consoleLines().size() == 3; }));
    EXPECT_FALSE(RemoteConfigKey::onboardingEnabled.boolValue());
    EXPECT_EQ(SessionManager::shared()->user()->uid(), "earlierLaunchUser");
}

TEST_F(LaunchSequenceTest, EveryConnectingSceneGetsTheDefaultConfiguration)
{
    auto delegate = AppDelegate::create();
    auto& application = UIKit::UIApplication::shared();
    auto first = UIKit::UISceneSession::create(UIKit::UISceneSessionRole::windowApplication);
    auto second = UIKit::UISceneSession::create(UIKit::UISceneSessionRole::windowApplication);
    for (auto& session : { first, second }) {
        auto configuration = delegate->configurationForConnecting(application, session, {});
        EXPECT_EQ(configuration.name, "Default Configuration");
        EXPECT_EQ(configuration.role, UIKit::UISceneSessionRole::windowApplication);
    }
    delegate->didDiscardSceneSessions(application, { first, second });
    EXPECT_TRUE(m_posted.empty());
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(LaunchSequenceTest, TheDelegateCanBeMadeByItsClassName)
{
    registerAppDelegateClass();
    auto made = UIKit::ClassRegistry::shared().instantiate("AppDelegate");
    EXPECT_TRUE(made.as<AppDelegate>());
}

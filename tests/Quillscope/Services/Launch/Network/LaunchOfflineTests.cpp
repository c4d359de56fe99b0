// The whole launch when the backend cannot be reached: nothing is refused
// to the user, the splash still ends within the 1.5 s cap, no user is stored.
#include "App/AppDelegate.h"

#include "Services/RemoteConfigKey.h"
#include "Services/RemoteConfigManager.h"
#include "Services/SessionManager.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/PropertyListSerialization.h"
#include "UIKit/UIApplication.h"

#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include <cstdlib>

using namespace Quillscope;
using namespace std::chrono_literals;
using QuillTesting::LoopbackHttpServer;

namespace {

class LaunchOfflineTest : public QuillTesting::RealTimeQuillTest {
protected:
    void launchAgainst(const std::string& server)
    {
        auto options = home() / "BackendOptions.plist";
        ASSERT_TRUE(Foundation::PropertyListSerialization::write(
            Foundation::Value(Foundation::Value::Dictionary { { "PROJECT_ID", "quillscope" }, { "SERVER_URL", server } }), options));
        setenv("QUILLSCOPE_BACKEND_OPTIONS", options.c_str(), 1);
        m_token = Foundation::NotificationCenter::defaultCenter().addObserver(RemoteConfigManager::didFetchAndActivateNotification,
            nullptr, &Foundation::OperationQueue::main(), [this](const Foundation::Notification&) { m_posted = std::chrono::steady_clock::now(); });
        m_started = std::chrono::steady_clock::now();
        EXPECT_TRUE(AppDelegate::create()->didFinishLaunchingWithOptions(UIKit::UIApplication::shared(), {}));
    }
    ~LaunchOfflineTest() override { Foundation::NotificationCenter::defaultCenter().removeObserver(m_token); }

    void expectNoUser()
    {
        EXPECT_EQ(SessionManager::shared()->user(), nullptr);
        for (auto& line : consoleLines())
            EXPECT_FALSE(line.starts_with("Logged in: ")) << line;
    }

    Foundation::NotificationCenter::ObserverToken m_token;
    std::optional<std::chrono::steady_clock::time_point> m_posted;
    std::chrono::steady_clock::time_point m_started;
};

} // namespace

TEST_F(LaunchOfflineTest, NothingListeningPostsAtOnceAndSignsNoOneIn)
{
    launchAgainst(LoopbackHttpServer::refusedURL(""));
    ASSERT_TRUE(runUntil([&] { return m_posted.has_value(); }, 5));
    EXPECT_LT(*m_posted - m_started, 1400ms);
    runUntil([] { return false; }, 0.5); // let the sign-in fail too
    EXPECT_EQ(consoleLines().at(0), "RemoteConfigManager: Config not fetched");
    EXPECT_EQ(consoleLines().at(1), "RemoteConfigManager: error fetching: Could not connect to the server.");
    expectNoUser();
    EXPECT_TRUE(RemoteConfigKey::onboardingEnabled.boolValue());
}

TEST_F(LaunchOfflineTest, AServerThatNeverAnswersIsCappedAt1_5s)
{
    LoopbackHttpServer server;
    server.route("/v1/projects/quillscope/remote-config", LoopbackHttpServer::Response::json("{}").after(30s));
    server.route("/v1/projects/quillscope/anonymous-users", LoopbackHttpServer::Response::json(R"({"uid": "late"})").after(30s));
    server.start();
    launchAgainst(server.url(""));
    ASSERT_TRUE(runUntil([&] { return m_posted.has_value(); }, 5));
    EXPECT_GE(*m_posted - m_started, 1400ms);
    EXPECT_LT(*m_posted - m_started, 2500ms);
    EXPECT_TRUE(consoleLines().empty());
    expectNoUser();
}

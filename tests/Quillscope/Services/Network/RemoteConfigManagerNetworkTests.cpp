// Remote configuration at launch against a real backend server on
// 127.0.0.1, on the real clock: the 1.5 s cap and the network share one
// timeline here, as they do for the user.
#include "Services/RemoteConfigKey.h"
#include "Services/RemoteConfigManager.h"

#include "AppBackend/App.h"

#include "Foundation/NotificationCenter.h"

#include "LoopbackHttpServer.h"
#include "QuillTest.h"

using namespace Quillscope;
using namespace std::chrono_literals;
using QuillTesting::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

namespace {

constexpr const char* configPath = "/v1/projects/quillscope/remote-config";

class RemoteConfigManagerNetworkTest : public QuillTesting::RealTimeQuillTest {
protected:
    RemoteConfigManagerNetworkTest()
    {
        m_token = Foundation::NotificationCenter::defaultCenter().addObserver(
            RemoteConfigManager::didFetchAndActivateNotification, nullptr, &Foundation::OperationQueue::main(),
            [this](const Foundation::Notification&) {
                m_posts.push_back(std::chrono::steady_clock::now());
                m_linesAtPost = consoleLines().size();
            });
    }
    ~RemoteConfigManagerNetworkTest() override { Foundation::NotificationCenter::defaultCenter().removeObserver(m_token); }

    void launch(const std::string& server)
    {
        AppBackend::App::configure(AppBackend::AppOptions { "quillscope", Foundation::URL::withString(server) });
        m_started = std::chrono::steady_clock::now();
        RemoteConfigManager::start();
    }

    double secondsToPost() const { return std::chrono::duration<double>(m_posts.at(0) - m_started).count(); }

    LoopbackHttpServer m_server;
    Foundation::NotificationCenter::ObserverToken m_token;
    std::vector<std::chrono::steady_clock::time_point> m_posts;
    size_t m_linesAtPost { 0 };
    std::chrono::steady_clock::time_point m_started;
};

} // namespace

TEST_F(RemoteConfigManagerNetworkTest, AnAnswerAt0_4sPostsBeforeTheCap)
{
    m_server.route(configPath, Response::json(R"({"onboarding_enabled": false})").after(400ms));
    m_server.start();
    launch(m_server.url("/"));
    ASSERT_TRUE(runUntil([&] { return consoleLines().size() == 2; }));
    ASSERT_EQ(m_posts.size(), 1u);
    EXPECT_GE(secondsToPost(), 0.39);
    EXPECT_LT(secondsToPost(), 1.4);
    EXPECT_EQ(m_linesAtPost, 0u);
    EXPECT_EQ(consoleLines().at(1), "RemoteConfigManager: Remote config values retrieved!");
    EXPECT_FALSE(RemoteConfigKey::onboardingEnabled.boolValue());
    RemoteConfigManager::shared()->remoteConfig(); // the timer was invalidated:
    EXPECT_EQ(RemoteConfigManager::shared()->timeout(), nullptr);
    runUntil([] { return false; }, 1.5);
    EXPECT_EQ(m_posts.size(), 1u);
}

TEST_F(RemoteConfigManagerNetworkTest, AnAnswerAt5sComesAfterTheCapAndOnlyLogs)
{
    m_server.route(configPath, Response::json(R"({"onboarding_enabled": false})").after(5s));
    m_server.start();
    launch(m_server.url("/"));
    ASSERT_TRUE(runUntil([&] { return !m_posts.empty(); }));
    EXPECT_NEAR(secondsToPost(), 1.5, 0.3);
    EXPECT_TRUE(consoleLines().empty());
    EXPECT_TRUE(RemoteConfigKey::onboardingEnabled.boolValue());

    ASSERT_TRUE(runUntil([&] { return consoleLines().size() == 2; }, 15));
    EXPECT_EQ(consoleLines().at(0), "RemoteConfigManager: Config fetched with status successFetchedFromRemote");
    EXPECT_EQ(m_posts.size(), 1u);
    EXPECT_FALSE(RemoteConfigKey::onboardingEnabled.boolValue());
}

TEST_F(RemoteConfigManagerNetworkTest, FailuresPostAtOnceWithTheReason)
{
    struct Case {
        const char* what;
        std::optional<Response> response; // nullopt: nothing listens
        std::string line;
    };
    // Each case needs a fresh process (one post per process), so the cases
    // run as child processes of this test.
    for (auto& c : std::vector<Case> {
             { "refused", std::nullopt, "RemoteConfigManager: error fetching: Could not connect to the server." },
             { "500", Response::withStatus(500, "boom"), "HTTP status 500." },
             { "malformed", Response::json("{\"onboarding_enabled\": "), "is not valid JSON" },
         }) {
        SCOPED_TRACE(c.what);
        std::string server = LoopbackHttpServer::refusedURL("/");
        LoopbackHttpServer local;
        if (c.response) {
            local.route(configPath, *c.response);
            local.start();
            server = local.url("/");
        }
        EXPECT_EXIT(
            {
                launch(server);
                bool done = runUntil([&] { return consoleLines().size() == 2; });
                auto lines = consoleLines();
                bool ok = done && m_posts.size() == 1 && secondsToPost() < 1.4 && m_linesAtPost == 0
                    && lines[0] == "RemoteConfigManager: Config not fetched" && lines[1].find(c.line) != std::string::npos
                    && RemoteConfigKey::onboardingEnabled.boolValue();
                for (auto& line : lines)
                    std::fprintf(stderr, "%s\n", line.c_str());
                std::exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), "Config not fetched");
    }
}

// Remote configuration at launch, on the virtual clock with scripted answers.
#include "Services/Config.h"
#include "Services/RemoteConfigKey.h"
#include "Services/RemoteConfigManager.h"

#include "AppBackend/App.h"
#include "AppBackend/BackendErrors.h"
#include "AppBackend/RemoteConfig.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/PendingWrites.h"
#include "Foundation/URLSession.h"

#include "QuillTest.h"
#include "ScriptedBackendProvider.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace Quillscope;
using Foundation::Value;
using QuillTesting::ScriptedBackendProvider;

namespace {

const std::vector<std::string> successLines {
    "RemoteConfigManager: Config fetched with status successFetchedFromRemote",
    "RemoteConfigManager: Remote config values retrieved!",
};

class RemoteConfigManagerTest : public QuillTesting::QuillTest {
protected:
    RemoteConfigManagerTest()
    {
        m_provider = ScriptedBackendProvider::make();
        AppBackend::App::configure(AppBackend::AppOptions { "quillscope", std::nullopt }, m_provider);
        m_startTime = Foundation::RunLoop::main().now();
        m_observer = observe();
    }

    ~RemoteConfigManagerTest() override
    {
        for (auto& token : m_tokens)
            Foundation::NotificationCenter::defaultCenter().removeObserver(token);
    }

    // Records when each post arrives (seconds since the test began) and how
    // many console lines had been written by then.
    std::shared_ptr<std::vector<std::pair<double, size_t>>> observe()
    {
        auto posts = std::make_shared<std::vector<std::pair<double, size_t>>>();
        m_tokens.push_back(Foundation::NotificationCenter::defaultCenter().addObserver(
            RemoteConfigManager::didFetchAndActivateNotification, nullptr, &Foundation::OperationQueue::main(),
            [this, posts](const Foundation::Notification& notification) {
                EXPECT_FALSE(notification.object.has_value());
                posts->emplace_back((Foundation::RunLoop::main().now() - m_startTime).count(), consoleLines().size());
            }));
        return posts;
    }

    std::shared_ptr<ScriptedBackendProvider> m_provider;
    Foundation::TimePoint m_startTime;
    std::vector<Foundation::NotificationCenter::ObserverToken> m_tokens;
    std::shared_ptr<std::vector<std::pair<double, size_t>>> m_observer;
};

} // namespace

TEST_F(RemoteConfigManagerTest, AFetchAt0_4sPostsThenAndTheTimerNeverFires)
{
    m_provider->answerFetches(Value::Dictionary { { "onboarding_enabled", false } }, 0.4);
    RemoteConfigManager::start();
    EXPECT_EQ(m_provider->fetchCount(), 1);
    ASSERT_TRUE(RemoteConfigManager::shared()->timeout());
    auto timer = RemoteConfigManager::shared()->timeout();
    EXPECT_FALSE(RemoteConfigManager::shared()->didFetchAndActivate());

    advance(0.399);
    EXPECT_TRUE(m_observer->empty());
    advance(0.001);
    ASSERT_EQ(m_observer->size(), 1u);
    EXPECT_NEAR(m_observer->at(0).first, 0.4, 1e-9);
    EXPECT_EQ(m_observer->at(0).second, 0u); // the post comes before the log lines
    EXPECT_EQ(consoleLines(), successLines);
    EXPECT_TRUE(RemoteConfigManager::shared()->didFetchAndActivate());
    EXPECT_EQ(RemoteConfigManager::shared()->timeout(), nullptr);
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(RemoteConfigKey::onboardingEnabled.boolValue());

    advance(10);
    EXPECT_EQ(m_observer->size(), 1u);
    EXPECT_EQ(consoleLines().size(), 2u);
}

TEST_F(RemoteConfigManagerTest, AFetchTaking5sLosesToTheTimerAndOnlyLogs)
{
    m_provider->answerFetches(Value::Dictionary { { "onboarding_enabled", false } }, 5);
    RemoteConfigManager::start();
    advance(1.499);
    EXPECT_TRUE(m_observer->empty());
    advance(0.001);
    ASSERT_EQ(m_observer->size(), 1u);
    EXPECT_NEAR(m_observer->at(0).first, 1.5, 1e-9);
    EXPECT_TRUE(consoleLines().empty());
    EXPECT_EQ(RemoteConfigManager::shared()->timeout(), nullptr);
    // The routing that follows the post reads the defaults.
    EXPECT_TRUE(RemoteConfigKey::onboardingEnabled.boolValue());

    advance(3.5);
    EXPECT_EQ(m_observer->size(), 1u);
    EXPECT_EQ(consoleLines(), successLines);
    EXPECT_FALSE(RemoteConfigKey::onboardingEnabled.boolValue()); // activated, read later
}

TEST_F(RemoteConfigManagerTest, FailedFetchesPostAtOnceAndLogTheError)
{
    struct Case {
        const char* what;
        Foundation::Error error;
        std::string line;
    };
    // One process per test, so one case here; the other outcomes are covered
    // against the real server.
    Case offline { "offline", Foundation::URLSession::makeError(Foundation::URLErrorNotConnectedToInternet, std::nullopt),
                   "RemoteConfigManager: error fetching: The Internet connection appears to be offline." };
    m_provider->answerFetches(offline.error, 0.05);
    RemoteConfigManager::start();
    advance(0.05);
    ASSERT_EQ(m_observer->size(), 1u);
    EXPECT_NEAR(m_observer->at(0).first, 0.05, 1e-9);
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "RemoteConfigManager: Config not fetched", offline.line }));
    EXPECT_TRUE(RemoteConfigKey::onboardingEnabled.boolValue());
    advance(2);
    EXPECT_EQ(m_observer->size(), 1u);
}

TEST_F(RemoteConfigManagerTest, AHangingFetchIsCappedAt1_5s)
{
    m_provider->holdFetches();
    RemoteConfigManager::start();
    advance(1.5);
    ASSERT_EQ(m_observer->size(), 1u);
    advance(60);
    EXPECT_EQ(m_observer->size(), 1u);
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(RemoteConfigManagerTest, PostsOnlyOnceAndLateSubscribersMustCheckTheFlag)
{
    m_provider->answerFetches(Value::Dictionary {}, 0.1);
    RemoteConfigManager::start();
    advance(0.1);
    ASSERT_EQ(m_observer->size(), 1u);

    auto late = observe();
    RemoteConfigManager::shared()->postDidFetchAndActivate();
    RemoteConfigManager::shared()->postDidFetchAndActivate();
    advance(5);
    EXPECT_EQ(m_observer->size(), 1u);
    EXPECT_TRUE(late->empty());
    EXPECT_TRUE(RemoteConfigManager::shared()->didFetchAndActivate());
}

TEST_F(RemoteConfigManagerTest, KeysReadTheirDefaultsBeforeAnyActivation)
{
    std::vector<std::string> raw;
    for (auto& key : RemoteConfigKey::allCases())
        raw.push_back(key.rawValue());
    EXPECT_EQ(raw, (std::vector<std::string> { "onboarding_enabled", "onboarding_review_prompt", "onboarding_rating_popup" }));

    m_provider->answerFetches(Value::Dictionary { { "onboarding_review_prompt", false }, { "onboarding_rating_popup", 4 } }, 0.4);
    RemoteConfigManager::start();
    EXPECT_TRUE(RemoteConfigKey::onboardingEnabled.boolValue());
    EXPECT_TRUE(RemoteConfigKey::onboardingReviewPrompt.boolValue());
    EXPECT_EQ(RemoteConfigKey::onboardingRatingPopup.numberValue(), Value(1));
    EXPECT_TRUE(RemoteConfigKey::onboardingRatingPopup.numberValue().isInteger());
    EXPECT_EQ(RemoteConfigKey::onboardingEnabled.numberValue(), Value(true));

    advance(0.4);
    EXPECT_TRUE(RemoteConfigKey::onboardingEnabled.boolValue());
    EXPECT_FALSE(RemoteConfigKey::onboardingReviewPrompt.boolValue());
    EXPECT_EQ(RemoteConfigKey::onboardingRatingPopup.numberValue(), Value(4));
    EXPECT_EQ(RemoteConfigKey::onboardingRatingPopup.dataValue(), (Foundation::Data { '4' }));
}

TEST_F(RemoteConfigManagerTest, ConfigMadeWhileTheFetchIsInFlightNeitherCancelsNorRepeatsIt)
{
    m_provider->answerFetches(Value::Dictionary { { "mainTabIndex", 2 } }, 0.4);
    RemoteConfigManager::start();
    advance(0.2);
    auto& config = Config::shared();
    EXPECT_EQ(config.remoteConfig(), RemoteConfigManager::shared()->remoteConfig());
    EXPECT_EQ(config.remoteConfig()->configValue(Config::mainTabIndexKey).numberValue().asInteger(), 0); // from ConfigDefaults
    auto settings = config.remoteConfig()->configSettings();
    EXPECT_EQ(settings.fetchTimeout, 7);
    EXPECT_EQ(settings.minimumFetchInterval, AppBackend::RemoteConfigSettings {}.minimumFetchInterval);
    // The launch defaults are still there.
    EXPECT_TRUE(RemoteConfigKey::onboardingEnabled.boolValue());

    advance(0.2);
    EXPECT_EQ(m_provider->fetchCount(), 1);
    ASSERT_EQ(m_observer->size(), 1u);
    EXPECT_EQ(consoleLines(), successLines);
    EXPECT_EQ(config.remoteConfig()->configValue(Config::mainTabIndexKey).numberValue().asInteger(), 2);
    advance(10);
    EXPECT_EQ(m_provider->fetchCount(), 1);
}

TEST_F(RemoteConfigManagerTest, EveryLaunchFetchesEvenRightAfterAnotherFetched)
{
    auto tabIndex = [] { return Config::shared().remoteConfig()->configValue(Config::mainTabIndexKey).numberValue().asInteger(); };
    // The first launch, in a child process: it fetches, activates, reads the
    // configuration (whose settings keep the service's 12-hour interval) and
    // ends with its values on disk.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        m_provider->answerFetches(Value::Dictionary { { "mainTabIndex", 1 } });
        RemoteConfigManager::start();
        advance(0.1);
        bool fetched = m_provider->fetchCount() == 1 && tabIndex() == 1;
        bool written = Foundation::PendingWrites::waitForAll(Foundation::Seconds(5));
        _exit(fetched && written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The next launch, moments later: the stored fetch is seconds old, and the
    // launch fetches all the same (minimum fetch interval 0).
    auto client = AppBackend::RemoteConfig::remoteConfig();
    ASSERT_TRUE(client->lastFetchTime());
    EXPECT_EQ(client->configValue(Config::mainTabIndexKey).numberValue().asInteger(), 1) << "the first launch's values are there before any fetch";
    m_provider->answerFetches(Value::Dictionary { { "mainTabIndex", 2 } });
    RemoteConfigManager::start();
    EXPECT_EQ(m_provider->fetchCount(), 1);
    advance(0.1);
    EXPECT_EQ(consoleLines(), successLines);
    EXPECT_EQ(tabIndex(), 2);
}

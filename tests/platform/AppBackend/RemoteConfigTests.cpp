// The remote-configuration client on the virtual clock, with scripted answers.
#include "AppBackend/App.h"
#include "AppBackend/BackendErrors.h"
#include "AppBackend/RemoteConfig.h"
#include "AppBackend/RemoteConfigDocument.h"

#include "Foundation/FileData.h"
#include "Foundation/PendingWrites.h"
#include "Foundation/RunLoop.h"
#include "Foundation/URLSession.h"

#include "QuillTest.h"
#include "ScriptedBackendProvider.h"

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace AppBackend;
using Foundation::Value;
using QuillTesting::ScriptedBackendProvider;

namespace {

// Records one fetchAndActivate completion, including whether it ran on the main thread.
struct FetchOutcome {
    RemoteConfigFetchAndActivateStatus status;
    std::optional<Foundation::Error> error;
    bool onMainThread;
};

class RemoteConfigTest : public QuillTesting::QuillTest {
protected:
    // Each call builds a fresh scripted provider, app and client. The defaults hold keys that the
    // tests later overwrite by fetching. A zero minimum interval lets each fetch reach the
    // provider, and 7 is the timeout the provider should see.
    void configure()
    {
        m_provider = ScriptedBackendProvider::make();
        App::configure(AppOptions { "quillscope", std::nullopt }, m_provider);
        m_client = RemoteConfig::remoteConfig();
        m_client->setDefaults({ { "onboarding_enabled", true }, { "onboarding_review_prompt", true }, { "onboarding_rating_popup", 1 } });
        m_client->setConfigSettings({ 0, 7 });
    }

    // Starts a fetch; the outcome lands in the returned slot when the loop runs.
    std::shared_ptr<std::vector<FetchOutcome>> fetch()
    {
        // The vector is shared so the completion can still write to it after fetch returns, and
        // the test reads it after advancing the clock.
        auto outcomes = std::make_shared<std::vector<FetchOutcome>>();
        m_client->fetchAndActivate([outcomes](RemoteConfigFetchAndActivateStatus status, std::optional<Foundation::Error> error) {
            outcomes->push_back({ status, std::move(error), Foundation::RunLoop::isMainThread() });
        });
        return outcomes;
    }

    std::shared_ptr<ScriptedBackendProvider> m_provider;
    std::shared_ptr<RemoteConfig> m_client;
};

} // namespace

TEST_F(RemoteConfigTest, ReadsDefaultsUntilAFetchIsActivatedOnTheMainQueue)
{
    configure();
    // The scripted answer arrives 0.4 s of virtual time after a fetch starts.
    m_provider->answerFetches(Value::Dictionary { { "onboarding_enabled", false }, { "mainTabIndex", 2 } }, 0.4);
    EXPECT_EQ(RemoteConfig::remoteConfig(), m_client);
    EXPECT_TRUE(m_client->configValue("onboarding_enabled").boolValue());
    EXPECT_EQ(m_client->configValue("onboarding_enabled").source(), RemoteConfigSource::Default);
    EXPECT_EQ(m_client->configValue("onboarding_rating_popup").numberValue().asInteger(), 1);

    auto outcomes = fetch();
    EXPECT_EQ(m_provider->lastFetchTimeout(), Foundation::Seconds(7));
    // At 0.39 s nothing has arrived and the defaults still apply. The last 0.01 s delivers the
    // answer.
    advance(0.39);
    EXPECT_TRUE(outcomes->empty());
    EXPECT_TRUE(m_client->configValue("onboarding_enabled").boolValue());
    advance(0.01);
    ASSERT_EQ(outcomes->size(), 1u);
    EXPECT_EQ(outcomes->at(0).status, RemoteConfigFetchAndActivateStatus::SuccessFetchedFromRemote);
    EXPECT_FALSE(outcomes->at(0).error);
    EXPECT_TRUE(outcomes->at(0).onMainThread);

    EXPECT_FALSE(m_client->configValue("onboarding_enabled").boolValue());
    EXPECT_EQ(m_client->configValue("onboarding_enabled").source(), RemoteConfigSource::Remote);
    // A key missing from the fetched document keeps its default.
    EXPECT_TRUE(m_client->configValue("onboarding_review_prompt").boolValue());
    EXPECT_EQ(m_client->configValue("mainTabIndex").numberValue().asInteger(), 2);

    // A key with neither a default nor a remote value has the static source and reads as false, 0
    // and empty data.
    auto nothing = m_client->configValue("no_such_key");
    EXPECT_EQ(nothing.source(), RemoteConfigSource::Static);
    EXPECT_FALSE(nothing.boolValue());
    EXPECT_EQ(nothing.numberValue(), Value(0));
    EXPECT_TRUE(nothing.dataValue().empty());
}

TEST_F(RemoteConfigTest, AFailedFetchKeepsWhatWasActivated)
{
    configure();
    // These activated values are the ones the failures below must leave alone.
    m_provider->answerFetches(Value::Dictionary { { "onboarding_enabled", false }, { "onboarding_rating_popup", 3 } });
    fetch();
    advance(0.1);
    ASSERT_FALSE(m_client->configValue("onboarding_enabled").boolValue());

    struct Case {
        const char* what;
        Foundation::Result<Value::Dictionary> answer;
        std::string description;
    };
    // An offline error in the URL domain, of the kind the transport reports.
    auto offline = Foundation::URLSession::makeError(Foundation::URLErrorCannotConnectToHost, std::nullopt);
    for (auto& c : std::vector<Case> {
             { "offline", offline, "Could not connect to the server." },
             { "server error", remoteConfigError("The remote-configuration server answered with HTTP status 500."), "The remote-configuration server answered with HTTP status 500." },
         }) {
        m_provider->answerFetches(c.answer);
        auto outcomes = fetch();
        advance(0.1);
        ASSERT_EQ(outcomes->size(), 1u) << c.what;
        EXPECT_EQ(outcomes->at(0).status, RemoteConfigFetchAndActivateStatus::Error) << c.what;
        ASSERT_TRUE(outcomes->at(0).error) << c.what;
        EXPECT_EQ(outcomes->at(0).error->localizedDescription(), c.description);
        // An error status leaves the values activated earlier in place.
        EXPECT_FALSE(m_client->configValue("onboarding_enabled").boolValue()) << c.what;
        EXPECT_EQ(m_client->configValue("onboarding_rating_popup").numberValue().asInteger(), 3) << c.what;
    }
}

TEST_F(RemoteConfigTest, ValuesOfAnotherKindThanTheirDefaultAreActivatedAndReadThroughTheViews)
{
    configure();
    m_client->setDefaults({ { "mainTabIndex", 0 } });
    // As the hosted service hands them over: texts where the defaults are
    // true/false or numbers, and the other way round.
    m_provider->answerFetches(Value::Dictionary {
        { "onboarding_enabled", "false" },
        { "onboarding_review_prompt", 0 },
        { "onboarding_rating_popup", true },
        { "mainTabIndex", "2" },
    });
    auto outcomes = fetch();
    advance(0.1);
    ASSERT_EQ(outcomes->size(), 1u);
    EXPECT_EQ(outcomes->at(0).status, RemoteConfigFetchAndActivateStatus::SuccessFetchedFromRemote);
    EXPECT_FALSE(m_client->configValue("onboarding_enabled").boolValue());
    EXPECT_EQ(m_client->configValue("onboarding_enabled").source(), RemoteConfigSource::Remote);
    EXPECT_FALSE(m_client->configValue("onboarding_review_prompt").boolValue());
    // true read through the number view gives 1.
    EXPECT_EQ(m_client->configValue("onboarding_rating_popup").numberValue().asInteger(), 1);
    // The text "2" reads as the number 2.
    EXPECT_EQ(m_client->configValue("mainTabIndex").numberValue().asInteger(), 2);

    // "yes" reads as true, the text "3" as the number 3.
    m_provider->answerFetches(Value::Dictionary { { "onboarding_enabled", "yes" }, { "mainTabIndex", "3" } });
    fetch();
    advance(0.1);
    EXPECT_TRUE(m_client->configValue("onboarding_enabled").boolValue());
    EXPECT_EQ(m_client->configValue("mainTabIndex").numberValue().asInteger(), 3);
}

TEST(RemoteConfigDocument, OnlyADocumentThatCannotBeReadIsRefusedAndUnreadableValuesAreLeftOut)
{
    QuillTesting::ConsoleCapture console;
    // Text and number values are kept. The array, the null and the empty key are left out, and
    // each gets its own log line.
    auto document = parseRemoteConfigDocument(R"({"onboarding_enabled": "0", "mainTabIndex": 1, "list": [1], "nothing": null, "": 2})", "the test");
    ASSERT_TRUE(document);
    EXPECT_EQ(document.value(), (Value::Dictionary { { "onboarding_enabled", "0" }, { "mainTabIndex", 1 } }));
    auto log = console.systemLogLines();
    ASSERT_EQ(log.size(), 3u);
    // The log lines come in key order: the empty key first, then list, then nothing.
    EXPECT_NE(log[0].find("\"\" a value that is not"), std::string::npos);
    EXPECT_NE(log[1].find("\"list\""), std::string::npos);
    EXPECT_NE(log[2].find("\"nothing\""), std::string::npos);

    // Truncated JSON, a top-level array, a top-level string and empty text are all refused.
    for (auto text : { "{\"onboarding_enabled\": tr", "[1, 2]", "\"text\"", "" })
        EXPECT_FALSE(parseRemoteConfigDocument(text, "the test")) << text;
    // One byte over the size limit is refused.
    EXPECT_FALSE(parseRemoteConfigDocument(std::string(maximumRemoteConfigDocumentSize + 1, ' '), "the test"));
}

TEST_F(RemoteConfigTest, AnActivationQueuedJustBeforeTheProcessEndsIsWrittenFirst)
{
    // A child process that quits as soon as its activation is queued, ending
    // the way the app does (waiting for pending writes, then _Exit).
    for (int launch = 0; launch < 5; ++launch) {
        // Each launch starts with no store, so the file can only hold this launch's value.
        std::filesystem::remove(RemoteConfig::storeFile());
        // The child configures, fetches and activates, then leaves with _exit, which skips
        // destructors and atexit handlers. Only PendingWrites::waitForAll stands between the
        // queued activation and the file.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            configure();
            m_provider->answerFetches(Value::Dictionary { { "mainTabIndex", launch } });
            fetch();
            advance(0.1);
            bool waited = Foundation::PendingWrites::waitForAll(Foundation::Seconds(5));
            // Exits 0 only if every pending write finished within 5 s.
            _exit(waited && Foundation::PendingWrites::count() == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream stored(RemoteConfig::storeFile());
        std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
        // For each of the five launches, the stored text must hold that launch's value.
        EXPECT_NE(text.find("\"mainTabIndex\": " + std::to_string(launch)), std::string::npos) << text;
    }
}

TEST_F(RemoteConfigTest, TheMinimumFetchIntervalThrottlesLaterFetches)
{
    configure();
    m_provider->answerFetches(Value::Dictionary { { "onboarding_enabled", false } });
    // With a minimum interval of 3600 s, the second fetch inside that window reports pre-fetched
    // data and does not reach the provider.
    m_client->setConfigSettings({ 3600, 60 });
    fetch();
    advance(0.1);
    auto second = fetch();
    advance(0.1);
    EXPECT_EQ(m_provider->fetchCount(), 1);
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ(second->at(0).status, RemoteConfigFetchAndActivateStatus::SuccessUsingPreFetchedData);

    // Once the interval has passed, a fetch reaches the provider again.
    advance(3600);
    fetch();
    advance(0.1);
    EXPECT_EQ(m_provider->fetchCount(), 2);
    // A fresh settings object has the platform's defaults.
    EXPECT_EQ(RemoteConfigSettings {}.minimumFetchInterval, 43200);
    EXPECT_EQ(RemoteConfigSettings {}.fetchTimeout, 60);
}

TEST_F(RemoteConfigTest, DefaultsFromAPropertyListAddToEarlierOnes)
{
    configure();
    // The plist adds mainTabIndex while onboarding_enabled keeps the true default set in
    // configure.
    m_client->setDefaultsFromPlist("ConfigDefaults");
    EXPECT_EQ(m_client->configValue("mainTabIndex").numberValue().asInteger(), 0);
    EXPECT_EQ(m_client->configValue("mainTabIndex").source(), RemoteConfigSource::Default);
    EXPECT_TRUE(m_client->configValue("onboarding_enabled").boolValue());

    // A missing plist is logged by name instead of failing.
    m_client->setDefaultsFromPlist("NoSuchDefaults");
    auto log = m_console.systemLogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("NoSuchDefaults.plist"), std::string::npos);
}

TEST_F(RemoteConfigTest, ActivatedValuesSurviveASecondLaunch)
{
    // First launch, in a child process: fetch and activate.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        configure();
        m_provider->answerFetches(Value::Dictionary { { "onboarding_enabled", false }, { "mainTabIndex", 1 } });
        auto outcomes = fetch();
        advance(0.1);
        // Waits until the activation is written before _exit ends the child.
        m_client->waitForPendingWrites();
        _exit(outcomes->size() == 1 && !outcomes->at(0).error ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Second launch: the values are there before any fetch, and a failing
    // fetch does not lose them.
    configure();
    EXPECT_FALSE(m_client->configValue("onboarding_enabled").boolValue());
    EXPECT_EQ(m_client->configValue("mainTabIndex").numberValue().asInteger(), 1);
    m_provider->answerFetches(remoteConfigError("The remote-configuration document is not valid JSON."));
    auto outcomes = fetch();
    advance(0.1);
    ASSERT_EQ(outcomes->size(), 1u);
    EXPECT_TRUE(outcomes->at(0).error);
    EXPECT_FALSE(m_client->configValue("onboarding_enabled").boolValue());
    EXPECT_EQ(m_client->configValue("mainTabIndex").numberValue().asInteger(), 1);
}

TEST_F(RemoteConfigTest, ADamagedStoreStartsEmptyAndSaysSo)
{
    std::filesystem::create_directories(RemoteConfig::storeFile().parent_path());
    // A store file cut off in the middle of its JSON.
    std::ofstream(RemoteConfig::storeFile()) << "{\"activated\": [1";
    testing::internal::CaptureStderr();
    configure();
    auto said = testing::internal::GetCapturedStderr();
    // The damaged file is renamed with a .damaged- suffix, the message names it, and the client
    // starts from its defaults.
    EXPECT_NE(said.find("is damaged; kept it as " + RemoteConfig::storeFile().string() + ".damaged-"), std::string::npos) << said;
    EXPECT_TRUE(m_client->configValue("onboarding_enabled").boolValue());
    // The damaged file is kept beside the store, as it was, and its name is free for the next activation.
    EXPECT_FALSE(std::filesystem::exists(RemoteConfig::storeFile()));
    int kept = 0;
    for (auto& entry : std::filesystem::directory_iterator(RemoteConfig::storeFile().parent_path())) {
        if (entry.path().filename().string().starts_with("remote-config.json.damaged-")) {
            ++kept;
            // The kept file holds exactly the bytes written above.
            EXPECT_EQ(Foundation::readFile(entry.path()).value(), (Foundation::Data { '{', '"', 'a', 'c', 't', 'i', 'v', 'a', 't', 'e', 'd', '"', ':', ' ', '[', '1' }));
        }
    }
    EXPECT_EQ(kept, 1);
}

// Here the string view of a number is its shortest decimal text, and dataValue is the UTF-8 bytes
// of the string view in every case. For text, the number view parses a decimal even after leading
// spaces and gives 0 otherwise. The boolean view is false for "no" and for the empty text.
TEST(RemoteConfigValue, ConvertsBetweenViewsAsTheHostedSDKDoes)
{
    struct Case {
        Value value;
        bool boolean;
        Value number;
        std::string text;
    };
    for (auto& c : std::vector<Case> {
             { true, true, true, "true" },
             { 0, false, 0, "0" },
             { 2.5, true, 2.5, "2.5" },
             { "yes", true, 0, "yes" },
             { "True", true, 0, "True" },
             { "  007", true, 7, "  007" },
             { "no", false, 0, "no" },
             { "", false, 0, "" },
             { "1.25", true, 1.25, "1.25" },
         }) {
        // The source has no effect on the conversions checked here.
        RemoteConfigValue value(c.value, RemoteConfigSource::Remote);
        EXPECT_EQ(value.boolValue(), c.boolean) << value.stringValue();
        EXPECT_EQ(value.numberValue(), c.number) << value.stringValue();
        EXPECT_EQ(value.stringValue(), c.text);
        EXPECT_EQ(value.dataValue(), Foundation::Data(c.text.begin(), c.text.end()));
    }
}

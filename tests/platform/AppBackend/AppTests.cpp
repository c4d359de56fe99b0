/*
 * Checks how the backend's default app is configured and what the local provider does.
 * Configuration reads an options dictionary, either from the app resources or from a file named by
 * an environment variable. It validates the project ID and server URL and, when no server URL is
 * given, picks the local provider. Missing or malformed options end the process with a message,
 * which the death tests match. The local provider keeps the signed-in user and the remote values
 * in files under the test home, so the tests read and write those files directly.
 */
#include "AppBackend/App.h"
#include "AppBackend/Auth.h"
#include "AppBackend/LocalBackendProvider.h"
#include "AppBackend/RemoteConfig.h"

#include "Foundation/FileData.h"
#include "Foundation/RunLoop.h"

#include "QuillTest.h"

#include <cstdlib>
#include <fstream>

using namespace AppBackend;
using Foundation::Value;

namespace {

// The DeathTest suffix follows the gtest convention that runs death-test suites before the others.
class AppTest : public QuillTesting::QuillTest { };
using AppDeathTest = AppTest;

// Creates the parent directories first, because the tests write into directories that may not
// exist yet.
void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace

TEST_F(AppTest, ConfiguresFromTheResourcesWithTheLocalProvider)
{
    // No default app exists until configure is called.
    EXPECT_EQ(App::defaultApp(), nullptr);
    App::configure();
    auto app = App::defaultApp();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->options().projectID, "quillscope");
    // The resources give no server URL, so the local provider is chosen.
    EXPECT_FALSE(app->options().serverURL);
    EXPECT_TRUE(std::dynamic_pointer_cast<LocalBackendProvider>(app->provider()));
}

TEST_F(AppTest, OptionsAreCheckedBeforeAnythingIsSent)
{
    struct Case {
        Value::Dictionary options;
        bool valid;
    };
    for (auto& c : std::vector<Case> {
             { { { "PROJECT_ID", "quillscope" } }, true },
             { { { "PROJECT_ID", "quillscope" }, { "SERVER_URL", "" } }, true },
             { { { "PROJECT_ID", "quillscope" }, { "SERVER_URL", "https://backend.example.org/base" } }, true },
             { { { "PROJECT_ID", "quillscope" }, { "SERVER_URL", "http://127.0.0.1:8080" } }, true },
             { { { "PROJECT_ID", "quillscope" }, { "SERVER_URL", "http://backend.example.org" } }, false },
             { { { "PROJECT_ID", "quillscope" }, { "SERVER_URL", "ftp://backend.example.org" } }, false },
             { { { "PROJECT_ID", "quillscope" }, { "SERVER_URL", "not a url" } }, false },
             { { { "PROJECT_ID", "quillscope" }, { "SERVER_URL", 42 } }, false },
             { { { "PROJECT_ID", "../../admin" } }, false },
             { { { "PROJECT_ID", "" } }, false },
             { { { "PROJECT_ID", 7 } }, false },
             { {}, false },
         }) {
        auto options = AppOptions::fromDictionary(c.options);
        // Prints the rejection reason, or "accepted", so a failing case shows why.
        EXPECT_EQ(options.ok(), c.valid) << (options.ok() ? std::string("accepted") : options.error().localizedDescription());
    }
}

TEST_F(AppDeathTest, StopsWithAMessageNamingAMissingOrMalformedOptionsFile)
{
    auto missing = home() / "nowhere" / "BackendOptions.plist";
    // The environment variable names an options file to use in place of the resources' copy.
    setenv("QUILLSCOPE_BACKEND_OPTIONS", missing.c_str(), 1);
    EXPECT_DEATH(App::configure(), "cannot configure the default app from the options file .*nowhere/BackendOptions.plist");

    auto malformed = home() / "BackendOptions.plist";
    // A truncated plist fails at reading, before any option is checked.
    writeText(malformed, "<plist><dict><key>PROJECT_ID</key>");
    setenv("QUILLSCOPE_BACKEND_OPTIONS", malformed.c_str(), 1);
    EXPECT_DEATH(App::configure(), "options file .*BackendOptions.plist: The data couldn’t be read");

    // The file is well formed but lacks PROJECT_ID, and the message names the missing key.
    writeText(malformed, "<plist><dict><key>SERVER_URL</key><string>http://example.org</string></dict></plist>");
    EXPECT_DEATH(App::configure(), "PROJECT_ID is missing");

    auto emptyResources = home() / "EmptyResources";
    std::filesystem::create_directories(emptyResources);
    // With the variable unset, configure falls back to the resources directory, which here points
    // at an empty one.
    setenv("QUILLSCOPE_RESOURCES", emptyResources.c_str(), 1);
    unsetenv("QUILLSCOPE_BACKEND_OPTIONS");
    EXPECT_DEATH(App::configure(), "the options file BackendOptions.plist is missing from the app resources");
}

TEST_F(AppDeathTest, ServicesNeedAConfiguredApp)
{
    // Each service entry point ends the process if no default app is configured.
    EXPECT_DEATH(Auth::auth(), "configure the default app .* before using Auth");
    EXPECT_DEATH(RemoteConfig::remoteConfig(), "before using RemoteConfig");
}

TEST_F(AppTest, TheLocalProviderSignsInAsOneUserAcrossLaunches)
{
    // Passing options directly skips the file lookup. No server URL selects the local provider.
    App::configure(AppOptions { "quillscope", std::nullopt });
    std::vector<std::shared_ptr<User>> users;
    bool onMain = true;
    for (int i = 0; i < 2; ++i) {
        Auth::auth()->signInAnonymously([&](std::optional<AuthDataResult> result, std::optional<Foundation::Error> error) {
            EXPECT_FALSE(error);
            onMain = onMain && Foundation::RunLoop::isMainThread();
            users.push_back(result->user);
        });
    }
    // Completions arrive asynchronously, so the loop runs until both have landed.
    ASSERT_TRUE(runUntil([&] { return users.size() == 2; }));
    EXPECT_TRUE(onMain);
    // Two sign-ins in one run must resolve to the same user.
    EXPECT_EQ(users[0]->uid(), users[1]->uid());
    EXPECT_EQ(users[0]->uid().size(), 28u);
    EXPECT_TRUE(users[0]->isAnonymous());
    EXPECT_EQ(Auth::auth()->currentUser(), users[1]);

    // What the next launch reads.
    auto stored = Foundation::readFile(LocalBackendProvider::userFile());
    ASSERT_TRUE(stored);
    // The uid appears in the user file, which a later launch reads to sign in as the same user.
    EXPECT_NE(std::string(stored.value().begin(), stored.value().end()).find(users[0]->uid()), std::string::npos);
}

TEST_F(AppTest, TheLocalProviderReadsRemoteValuesFromTheUsersFile)
{
    App::configure(AppOptions { "quillscope", std::nullopt });
    auto client = RemoteConfig::remoteConfig();
    client->setDefaults({ { "onboarding_enabled", true }, { "mainTabIndex", 0 } });
    // A zero minimum fetch interval lets every fetch go out; 7 is the fetch timeout.
    client->setConfigSettings({ 0, 7 });
    // Runs one fetchAndActivate to completion and returns its error, or none on success.
    auto fetch = [&] {
        std::optional<std::optional<Foundation::Error>> outcome;
        client->fetchAndActivate([&](RemoteConfigFetchAndActivateStatus, std::optional<Foundation::Error> error) { outcome = error; });
        EXPECT_TRUE(runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(std::nullopt);
    };

    // A missing file is not an error. The values simply stay at their defaults.
    EXPECT_FALSE(fetch()); // no file: no remote values
    EXPECT_TRUE(client->configValue("onboarding_enabled").boolValue());

    writeText(LocalBackendProvider::remoteConfigFile(), R"({"onboarding_enabled": false, "mainTabIndex": 1})");
    EXPECT_EQ(LocalBackendProvider::remoteConfigFile(), home() / "config" / "remote-config.json");
    EXPECT_FALSE(fetch());
    EXPECT_FALSE(client->configValue("onboarding_enabled").boolValue());
    EXPECT_EQ(client->configValue("mainTabIndex").numberValue().asInteger(), 1);

    // Truncated JSON and a top-level array both fail, and the previously activated mainTabIndex of
    // 1 is kept.
    for (std::string bad : { "{\"onboarding_enabled\": fals", "[1, 2]" }) {
        writeText(LocalBackendProvider::remoteConfigFile(), bad);
        auto error = fetch();
        ASSERT_TRUE(error) << bad;
        EXPECT_EQ(client->configValue("mainTabIndex").numberValue().asInteger(), 1) << bad;
    }
    writeText(LocalBackendProvider::remoteConfigFile(), "{oops");
    EXPECT_NE(fetch()->localizedDescription().find("remote-config.json is not valid JSON"), std::string::npos);
    // 2 << 20 puts 2 MiB of padding over the 1024 KB limit, so the whole document is refused and
    // mainTabIndex stays 1 rather than 3.
    writeText(LocalBackendProvider::remoteConfigFile(), "{\"mainTabIndex\": 3, \"padding\": \"" + std::string(2 << 20, 'x') + "\"}");
    EXPECT_NE(fetch()->localizedDescription().find("is larger than 1024 KB"), std::string::npos);
    EXPECT_EQ(client->configValue("mainTabIndex").numberValue().asInteger(), 1);

    // A value the views cannot read is left out and its key reads its
    // default; a value of another kind is kept and converted.
    writeText(LocalBackendProvider::remoteConfigFile(), R"({"onboarding_enabled": "false", "mainTabIndex": [1]})");
    // The text "false" for a boolean key is kept and reads as false. The array is left out, so
    // mainTabIndex falls back to its default.
    EXPECT_FALSE(fetch());
    EXPECT_FALSE(client->configValue("onboarding_enabled").boolValue());
    EXPECT_EQ(client->configValue("mainTabIndex").source(), RemoteConfigSource::Default);
    writeText(LocalBackendProvider::remoteConfigFile(), R"({"mainTabIndex": "2"})");
    // A number written as text is converted when read.
    EXPECT_FALSE(fetch());
    EXPECT_EQ(client->configValue("mainTabIndex").numberValue().asInteger(), 2);
}

// The HTTP provider against a real server on 127.0.0.1.
#include "AppBackend/App.h"
#include "AppBackend/Auth.h"
#include "AppBackend/BackendErrors.h"
#include "AppBackend/HttpBackendProvider.h"
#include "AppBackend/RemoteConfig.h"

#include "Foundation/JSONSerialization.h"
#include "Foundation/URLSession.h"

#include "LoopbackHttpServer.h"
#include "QuillTest.h"

using namespace AppBackend;
using namespace std::chrono_literals;
using Foundation::Value;
using QuillTesting::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

namespace {

// Both paths sit under the project ID that the fixture configures.
constexpr const char* signUpPath = "/v1/projects/quillscope/anonymous-users";
constexpr const char* configPath = "/v1/projects/quillscope/remote-config";

// A real-time fixture: requests go over loopback sockets, so waits use the wall clock rather than
// the virtual one.
class HttpBackendTest : public QuillTesting::RealTimeQuillTest {
protected:
    HttpBackendTest()
    {
        m_server.start();
        // Pointing the server URL at the loopback server's root makes the app send its requests to
        // this server.
        App::configure(AppOptions { "quillscope", *Foundation::URL::withString(m_server.url("/")) });
    }

    // Sets a zero minimum interval so every call fetches and uses the given timeout. It waits up
    // to 20 s for the completion and returns the error, or none on success.
    std::optional<Foundation::Error> fetch(double timeout = 5)
    {
        auto client = RemoteConfig::remoteConfig();
        client->setConfigSettings({ 0, timeout });
        std::optional<std::optional<Foundation::Error>> outcome;
        client->fetchAndActivate([&](RemoteConfigFetchAndActivateStatus, std::optional<Foundation::Error> error) { outcome = error; });
        EXPECT_TRUE(runUntil([&] { return outcome.has_value(); }, 20));
        return outcome.value_or(std::nullopt);
    }

    LoopbackHttpServer m_server;
};

} // namespace

TEST_F(HttpBackendTest, SignsUpAnonymouslyWithAStableInstallation)
{
    m_server.route(signUpPath, Response::json(R"({"uid": "user-123", "isAnonymous": true})"));
    std::vector<std::shared_ptr<User>> users;
    for (int i = 0; i < 2; ++i)
        Auth::auth()->signInAnonymously([&](std::optional<AuthDataResult> result, std::optional<Foundation::Error>) { users.push_back(result->user); });
    ASSERT_TRUE(runUntil([&] { return users.size() == 2; }));
    EXPECT_EQ(users[0]->uid(), "user-123");
    EXPECT_TRUE(users[0]->isAnonymous());

    auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    auto body = Foundation::JSONSerialization::jsonObject(requests[0].body);
    ASSERT_TRUE(body);
    // The body carries installationId as text. Identical request bodies show that it stays the
    // same across sign-ins.
    auto* installation = body.value().find("installationId");
    ASSERT_TRUE(installation && installation->asString());
    EXPECT_EQ(requests[1].body, requests[0].body);
}

TEST_F(HttpBackendTest, SignInFailuresAreErrorsWithoutAUser)
{
    // A 403 answer must give an error, no result and no current user.
    m_server.route(signUpPath, Response::json(R"({"error": "nope"})", 403));
    std::optional<Foundation::Error> failure;
    bool hadResult = true;
    Auth::auth()->signInAnonymously([&](std::optional<AuthDataResult> result, std::optional<Foundation::Error> error) {
        hadResult = result.has_value();
        failure = error;
    });
    ASSERT_TRUE(runUntil([&] { return failure.has_value(); }));
    EXPECT_FALSE(hadResult);
    EXPECT_NE(failure->localizedDescription().find("HTTP status 403"), std::string::npos);
    EXPECT_EQ(Auth::auth()->currentUser(), nullptr);
}

TEST_F(HttpBackendTest, FetchesAndActivatesAndKeepsValuesThroughEveryKindOfFailure)
{
    auto client = RemoteConfig::remoteConfig();
    client->setDefaults({ { "onboarding_enabled", true }, { "mainTabIndex", 0 } });
    m_server.route(configPath, Response::json(R"({"onboarding_enabled": false, "mainTabIndex": 2})"));
    // A first successful fetch sets the values that every failure below must keep.
    ASSERT_FALSE(fetch());
    EXPECT_FALSE(client->configValue("onboarding_enabled").boolValue());
    EXPECT_EQ(m_server.requests().back().method, "GET");

    struct Case {
        const char* what;
        std::optional<Response> response; // nullopt: the server is gone
        std::string domain;
        long code;
        std::string inDescription;
    };
    // Server-side problems map to the remote-config internal error. Transport problems map to URL
    // errors with their own codes.
    for (auto& c : std::vector<Case> {
             { "500", Response::withStatus(500, "Internal Server Error"), RemoteConfigErrorDomain, RemoteConfigErrorInternalError, "HTTP status 500" },
             { "malformed", Response::json("{\"onboarding_enabled\": tr"), RemoteConfigErrorDomain, RemoteConfigErrorInternalError, "is not valid JSON" },
             { "html", Response::ok("<html>maintenance</html>", "text/html"), RemoteConfigErrorDomain, RemoteConfigErrorInternalError, "is not valid JSON" },
             { "hangs", Response::json("{}").after(10s), Foundation::URLErrorDomain, Foundation::URLErrorTimedOut, "The request timed out." },
             { "dropped", Response::closeWithoutAnswer(), Foundation::URLErrorDomain, Foundation::URLErrorNetworkConnectionLost, "connection was lost" },
             { "refused", std::nullopt, Foundation::URLErrorDomain, Foundation::URLErrorCannotConnectToHost, "Could not connect" },
         }) {
        // The refused case stops the server for good, so it has to stay last in the list.
        if (c.response)
            m_server.route(configPath, *c.response);
        else
            m_server.stop();
        auto started = std::chrono::steady_clock::now();
        auto error = fetch(0.5);
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->domain, c.domain) << c.what;
        EXPECT_EQ(error->code, c.code) << c.what;
        EXPECT_NE(error->localizedDescription().find(c.inDescription), std::string::npos) << c.what << ": " << error->localizedDescription();
        // Each failure must end well within 3 s, so the hang has to be cut off by the 0.5 s
        // timeout rather than by the server's 10 s delay.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.what;
        EXPECT_FALSE(client->configValue("onboarding_enabled").boolValue()) << c.what;
        EXPECT_EQ(client->configValue("mainTabIndex").numberValue().asInteger(), 2) << c.what;
    }
}

// The JSON client against a real HTTP server on 127.0.0.1.
#include "Services/APIClientCombine.h"
#include "Services/URLRequestBuilding.h"

#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include <map>
#include <vector>

using namespace Quillscope;
using namespace Foundation;
using namespace std::chrono_literals;
using QuillTesting::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

namespace {

// Decoded with at(), which throws on a missing key, and get_to, which throws on a wrong type, so a
// body without a numeric "id" and a string "name" never decodes as an Item.
struct Item {
    int id = 0;
    std::string name;
    bool operator==(const Item&) const = default;
};
// Only ever decoded.
void from_json(const nlohmann::json& json, Item& item)
{
    json.at("id").get_to(item.id);
    json.at("name").get_to(item.name);
}

// Every member optional: almost any object decodes as one.
struct Settings {
    // Every object decodes as a Settings, even {"errors": [...], "data": null}, so the /errors
    // fetch shows that an errors envelope is rejected before any decoding of the value.
    std::optional<std::string> theme;
};
void from_json(const nlohmann::json& json, Settings& settings)
{
    if (json.contains("theme"))
        settings.theme = json.at("theme").get<std::string>();
}

// Gathers what one subscription delivered, so a test can check the value, the completion and the
// thread after fetch returns.
template<typename T>
struct Outcome {
    std::optional<APIClientCombine::Response<T>> value;
    std::optional<Combine::Completion> completion;
    // ORed in by each callback, so a single delivery off the main thread stays recorded even if a
    // later one is on it.
    bool offMainThread = false;
};

// The server starts in the constructor, so routes a test adds are served by the time its first
// fetch runs.
class APIClientTest : public QuillTesting::RealTimeQuillTest {
protected:
    APIClientTest() { m_server.start(); }

    // Builds a fresh client and request for each call and subscribes with handlers that write into
    // the local outcome by reference. It then pumps the run loop until a completion arrives, so
    // the handlers have finished before the outcome is copied out.
    template<typename T>
    Outcome<T> fetch(const std::string& url)
    {
        Outcome<T> outcome;
        auto token = APIClientCombine().request<T>(URLRequestWithURL(*URL::withString(url)))
                         .sink(
                             [&](Combine::Completion completion) {
                                 outcome.offMainThread = outcome.offMainThread || !RunLoop::isMainThread();
                                 outcome.completion = std::move(completion);
                             },
                             [&](APIClientCombine::Response<T> response) {
                                 outcome.offMainThread = outcome.offMainThread || !RunLoop::isMainThread();
                                 outcome.value = std::move(response);
                             });
        // An EXPECT rather than an ASSERT, because gtest's ASSERT macros need a void function; on
        // timeout the caller gets an outcome with no completion.
        EXPECT_TRUE(runUntil([&] { return outcome.completion.has_value(); }));
        return outcome;
    }

    LoopbackHttpServer m_server;
};

} // namespace

// The /both body has an inner "data" item and top-level item fields. The envelope is tried first,
// so the result is id 1 "inner", not id 2. The /bare body has no "data" and decodes as itself,
// with its unknown "extra" key ignored.
TEST_F(APIClientTest, DecodesTheEnvelopeFirstThenTheBareValueOnTheMainThread)
{
    m_server.route("/both", Response::json(R"({"data": {"id": 1, "name": "inner"}, "id": 2, "name": "outer"})"));
    m_server.route("/bare", Response::json(R"({"id": 3, "name": "bare", "extra": true})"));

    auto both = fetch<Item>(m_server.url("/both"));
    ASSERT_TRUE(both.value);
    EXPECT_EQ(both.value->value, (Item { 1, "inner" }));
    EXPECT_EQ(both.value->response.statusCode, 200);
    // Finished means the stream ended without an error after the one value.
    EXPECT_TRUE(both.completion->isFinished());

    auto bare = fetch<Item>(m_server.url("/bare"));
    ASSERT_TRUE(bare.value);
    EXPECT_EQ(bare.value->value, (Item { 3, "bare" }));
    EXPECT_FALSE(both.offMainThread || bare.offMainThread);
}

// Each failure kind keeps its own cause. A 500 with a body that would decode still fails, as a
// generic RequestError carrying the status and the raw body. A 401 maps to unauthorized. An errors
// envelope joins its messages with "; ". An empty body surfaces the JSON decoder's own error. A
// transport failure stays in URLErrorDomain, with no RequestError.
TEST_F(APIClientTest, FailuresCarryWhatWentWrong)
{
    m_server.route("/server-error", Response::json(R"({"id": 1, "name": "looks fine"})", 500));
    m_server.route("/login", Response::json(R"({"message": "expired"})", 401));
    m_server.route("/errors", Response::json(R"({"errors": [{"message": "field missing"}, {"message": "quota"}], "data": null})"));
    m_server.route("/empty", Response::json(""));

    auto status = fetch<Item>(m_server.url("/server-error"));
    EXPECT_FALSE(status.value) << "an error status is never a value, whatever its body";
    ASSERT_TRUE(status.completion->error);
    EXPECT_EQ(RequestError::from(*status.completion->error), RequestError::generic());
    EXPECT_EQ(status.completion->error->userInfo.at("HTTPStatusCode"), "500");
    EXPECT_EQ(status.completion->error->userInfo.at("HTTPResponseBody"), R"({"id": 1, "name": "looks fine"})");

    auto login = fetch<Item>(m_server.url("/login"));
    EXPECT_EQ(RequestError::from(*login.completion->error), RequestError::unauthorized());

    auto errors = fetch<Settings>(m_server.url("/errors"));
    EXPECT_FALSE(errors.value) << "an envelope of errors is not an empty value";
    ASSERT_TRUE(errors.completion->error);
    EXPECT_EQ(errors.completion->error->localizedDescription(), "field missing; quota");

    auto empty = fetch<Item>(m_server.url("/empty"));
    ASSERT_TRUE(empty.completion->error);
    EXPECT_EQ(empty.completion->error->domain, "NSCocoaErrorDomain");
    EXPECT_EQ(empty.completion->error->code, JSONDecoder::DataCorruptedErrorCode);

    auto refused = fetch<Item>(LoopbackHttpServer::refusedURL("/x"));
    ASSERT_TRUE(refused.completion->error);
    EXPECT_EQ(refused.completion->error->domain, URLErrorDomain);
    // RequestError::from gives an empty result for an error outside the RequestError domain.
    EXPECT_FALSE(RequestError::from(*refused.completion->error));
}

// Which bodies with an "errors" member are an error envelope and which are answers.
TEST_F(APIClientTest, ErrorsMakeAnEnvelopeOnlyAloneOrWhenTheValueDoesNotDecode)
{
    // With value set the body must decode to that Item. With value empty, the fetch must fail as a
    // generic RequestError whose description is failure.
    struct Case {
        const char* body;
        std::optional<Item> value;
        const char* failure; // the error's description, when it fails with the envelope's errors
    };
    const Case cases[] = {
        { R"({"id": 1, "name": "a", "errors": []})", Item { 1, "a" }, nullptr },
        { R"({"id": 2, "name": "b", "errors": null})", Item { 2, "b" }, nullptr },
        { R"({"data": {"id": 3, "name": "c"}, "errors": [{"message": "partial"}]})", Item { 3, "c" }, nullptr },
        { R"({"id": 4, "name": "d", "errors": {"message": "a warning"}})", Item { 4, "d" }, nullptr },
        { R"({"errors": [{"message": "field missing"}, {"message": "quota"}]})", std::nullopt, "field missing; quota" },
        { R"({"errors": [{"message": "gone"}], "data": null})", std::nullopt, "gone" },
        { R"({"errors": {"message": "not a list"}})", std::nullopt, "not a list" },
        { R"({"errors": "plain text", "id": "not a number"})", std::nullopt, "plain text" },
    };
    int index = 0;
    for (auto& c : cases) {
        // Gives each case its own route, /case0 to /case7, so no case answers with an earlier
        // body.
        auto path = "/case" + std::to_string(index++);
        m_server.route(path, Response::json(c.body));
        auto outcome = fetch<Item>(m_server.url(path));
        ASSERT_TRUE(outcome.completion) << c.body;
        if (c.value) {
            // Streams the error description on failure, to show why a body meant to be an answer
            // was rejected.
            ASSERT_TRUE(outcome.value) << c.body << ": " << (outcome.completion->error ? outcome.completion->error->description() : "");
            EXPECT_EQ(outcome.value->value, *c.value) << c.body;
        } else {
            EXPECT_FALSE(outcome.value) << c.body;
            ASSERT_TRUE(outcome.completion->error) << c.body;
            EXPECT_EQ(RequestError::from(*outcome.completion->error), RequestError::generic()) << c.body;
            EXPECT_EQ(outcome.completion->error->localizedDescription(), c.failure) << c.body;
        }
    }
    // Decoded as a map of int lists, even the "errors": [] member fits the value type, so the
    // whole body is the answer.
    m_server.route("/list", Response::json(R"({"items": [1, 2], "errors": []})"));
    auto list = fetch<std::map<std::string, std::vector<int>>>(m_server.url("/list"));
    ASSERT_TRUE(list.value) << "a good answer with an empty errors list";
    EXPECT_EQ(list.value->value.at("items"), (std::vector<int> { 1, 2 }));
}

// The publisher is cold: building it sends nothing, and each sink sends its own request.
// Cancelling the token closes the connection and stops any delivery.
TEST_F(APIClientTest, EachSubscriptionSendsTheRequestAndCancellingStopsIt)
{
    m_server.route("/item", Response::json(R"({"id": 7, "name": "seven"})"));
    auto publisher = APIClientCombine().request<Item>(URLRequestWithURL(*URL::withString(m_server.url("/item"))));
    EXPECT_EQ(m_server.requestCount("/item"), 0u);
    for (int round = 1; round <= 2; ++round) {
        bool done = false;
        auto token = publisher.sink([&](Combine::Completion) { done = true; }, [](auto) { });
        ASSERT_TRUE(runUntil([&] { return done; }));
        // After round 1 the count is 1 and after round 2 it is 2, so each subscription makes
        // exactly one request.
        EXPECT_EQ(m_server.requestCount("/item"), std::size_t(round));
    }

    // Holds the answer back for five seconds, so the cancel below lands while the request is still
    // open.
    m_server.route("/slow", Response::json(R"({"id": 8, "name": "late"})").after(5s));
    bool delivered = false;
    auto token = APIClientCombine().request<Item>(URLRequestWithURL(*URL::withString(m_server.url("/slow"))))
                     .sink([&](Combine::Completion) { delivered = true; }, [&](auto) { delivered = true; });
    // Waits until the server has the request, so the cancel hits a request in flight rather than
    // one not yet sent.
    ASSERT_TRUE(m_server.waitForRequests("/slow", 1));
    token.cancel();
    EXPECT_TRUE(m_server.waitForHangUps("/slow", 1)) << "cancelling ends the connection while the server still holds its answer";
    // runUntil returning false means neither the value handler nor the completion handler ran
    // during the short wait.
    EXPECT_FALSE(runUntil([&] { return delivered; }, 0.6));
}

// Equality compares only the case: parse with "a", with "b" or with no payload are all equal.
// error() turns invalidData into domain Quillscope.RequestError with code 10, and from() maps that
// error back to the same case.
TEST(RequestErrorTest, EqualityLooksAtTheCaseAlone)
{
    EXPECT_EQ(RequestError::parse("a"), RequestError::parse("b"));
    EXPECT_EQ(RequestError::parse("a"), RequestError::parse());
    EXPECT_EQ(RequestError::unauthorized(), RequestError::unauthorized());
    EXPECT_NE(RequestError::invalidUrl(), RequestError::invalidData());
    EXPECT_NE(RequestError::timeOut(), RequestError::unknown());
    auto error = RequestError::invalidData().error();
    EXPECT_EQ(error.domain, "Quillscope.RequestError");
    EXPECT_EQ(error.code, 10);
    EXPECT_EQ(error.localizedDescription(), "The operation couldn’t be completed. (Quillscope.RequestError error 10.)");
    EXPECT_EQ(RequestError::from(error), RequestError::invalidData());
}

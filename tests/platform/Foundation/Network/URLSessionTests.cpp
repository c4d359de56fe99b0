// URLSession against a real HTTP server on 127.0.0.1.
#include "Foundation/RunLoop.h"
#include "Foundation/URLSession.h"

#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include <atomic>
#include <future>
#include <limits>
#include <thread>

using namespace Foundation;
using namespace std::chrono_literals;
using QuillTesting::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

namespace {

// Holds everything one completion handler call received, plus whether it ran on the main thread
// and how long after the load began it came.
struct Outcome {
    std::optional<Data> data;
    std::optional<HTTPURLResponse> response;
    std::optional<Error> error;
    bool onMainThread = false;
    std::chrono::steady_clock::duration took {};

    // A missing body reads as an empty string, so tests can compare bodies without first checking
    // for data.
    std::string body() const { return data ? std::string(data->begin(), data->end()) : std::string(); }
};

class URLSessionTest : public QuillTesting::RealTimeQuillTest {
protected:
    // The server is already listening when each test adds its routes afterwards.
    URLSessionTest() { m_server.start(); }

    // Runs one data task and blocks the test thread until its completion handler fires, reporting
    // a failure if that takes over 30 s.
    Outcome load(URLRequest request, const std::shared_ptr<URLSession>& session = URLSession::shared())
    {
        std::promise<Outcome> promise;
        auto started = std::chrono::steady_clock::now();
        // The handler captures promise and started by reference, which holds only because load
        // waits on the future before returning.
        session->dataTask(std::move(request), [&](std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<Error> error) {
            promise.set_value({ std::move(data), std::move(response), std::move(error), RunLoop::isMainThread(),
                                std::chrono::steady_clock::now() - started });
        })->resume();
        auto future = promise.get_future();
        // A hung load shows up as a failed expectation here; get below still waits until the
        // handler sets the promise.
        EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
        return future.get();
    }

    // Builds a request for the absolute URL the server gives for path.
    Outcome load(const std::string& path) { return load(URLRequest(*URL::withString(m_server.url(path)))); }

    LoopbackHttpServer m_server;
};

} // namespace

TEST_F(URLSessionTest, LoadsAnAnswerWithStatusHeadersAndBodyOnABackgroundQueue)
{
    m_server.route("/page", Response::ok("<html>hello</html>", "text/html; charset=UTF-8").header("X-Served-By", "loopback"));
    auto outcome = load("/page?q=1");
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription();
    EXPECT_EQ(outcome.body(), "<html>hello</html>");
    EXPECT_EQ(outcome.response->statusCode, 200);
    // The response URL keeps the query string of the request.
    EXPECT_EQ(outcome.response->url.absoluteString(), m_server.url("/page?q=1"));
    // Header lookup ignores case.
    EXPECT_EQ(outcome.response->valueForHTTPHeaderField("x-served-by"), "loopback");
    EXPECT_EQ(outcome.response->mimeType(), "text/html");
    // The MIME type and charset are split out of Content-Type, and the charset comes back
    // lowercased, from UTF-8 to utf-8.
    EXPECT_EQ(outcome.response->textEncodingName(), "utf-8");
    // 18 is the byte length of <html>hello</html>, as announced by Content-Length.
    EXPECT_EQ(outcome.response->expectedContentLength(), 18);
    // With the shared session, the completion runs off the main thread.
    EXPECT_FALSE(outcome.onMainThread);
    EXPECT_EQ(m_server.requests().at(0).target, "/page?q=1");
}

TEST_F(URLSessionTest, ServerErrorsAreAnswersNotFailures)
{
    m_server.route("/broken", Response::withStatus(500, "oops"));
    // /missing has no route, so the server answers 404; both statuses arrive as responses, with no
    // error.
    for (auto [path, status] : std::vector<std::pair<std::string, int>> { { "/broken", 500 }, { "/missing", 404 } }) {
        auto outcome = load(path);
        EXPECT_FALSE(outcome.error);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->statusCode, status);
    }
}

TEST_F(URLSessionTest, FollowsRedirectsAndStopsARedirectLoop)
{
    m_server.route("/old", Response::redirect("/new", 301));
    m_server.route("/new", Response::ok("moved here"));
    m_server.route("/loop", Response::redirect("/loop"));
    auto moved = load("/old");
    ASSERT_FALSE(moved.error);
    EXPECT_EQ(moved.body(), "moved here");
    // After a redirect, the response carries the final URL rather than the one first asked for.
    EXPECT_EQ(moved.response->url.absoluteString(), m_server.url("/new"));

    auto loop = load("/loop");
    ASSERT_TRUE(loop.error);
    // A route that redirects to itself ends in a too-many-redirects error, with neither a response
    // nor data.
    EXPECT_EQ(loop.error->code, URLErrorHTTPTooManyRedirects);
    EXPECT_FALSE(loop.response);
    EXPECT_FALSE(loop.data);
}

TEST_F(URLSessionTest, SendsMethodHeadersAndBody)
{
    m_server.route("/submit", [](const LoopbackHttpServer::Request& request) {
        return Response::json("{\"method\":\"" + request.method + "\"}", 201);
    });
    for (std::string method : { "POST", "PUT" }) {
        URLRequest request(*URL::withString(m_server.url("/submit")));
        request.httpMethod = method;
        request.setValue("application/json", "Content-Type");
        // A CR LF inside a header value must not start a second header at the server, so no
        // Injected header may arrive.
        request.setValue("bad\r\nInjected: yes", "X-Evil");
        std::string body(5000, 'x');
        request.httpBody = Data(body.begin(), body.end());
        auto outcome = load(request);
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(outcome.response->statusCode, 201);
        // back is the request just made, since each pass adds exactly one.
        auto received = m_server.requests().back();
        EXPECT_EQ(received.method, method);
        EXPECT_EQ(received.header("content-type"), "application/json");
        EXPECT_EQ(received.body, body);
        EXPECT_EQ(received.header("injected"), "");
    }
}

TEST_F(URLSessionTest, ReportsTransportFailuresWithThePlatformCodes)
{
    m_server.route("/slow", Response::ok("late").after(5s));
    m_server.route("/drop", Response::closeWithoutAnswer());

    // A 0.3 s request timeout against a 5 s delay must end as timed out long before any answer.
    URLRequest slow(*URL::withString(m_server.url("/slow")), URLRequestCachePolicy::ReloadIgnoringLocalCacheData, 0.3);
    URLRequest refused(*URL::withString(LoopbackHttpServer::refusedURL("/x")));
    URLRequest dropped(*URL::withString(m_server.url("/drop")));
    // ftp is not a supported scheme, so this task fails without reaching any server.
    URLRequest ftp(*URL::withString("ftp://127.0.0.1/file"));

    struct Case {
        URLRequest request;
        long code;
        std::string description;
    };
    for (auto& c : std::vector<Case> {
             { slow, URLErrorTimedOut, "The request timed out." },
             { refused, URLErrorCannotConnectToHost, "Could not connect to the server." },
             { dropped, URLErrorNetworkConnectionLost, "The network connection was lost." },
             { ftp, URLErrorUnsupportedURL, "unsupported URL" },
         }) {
        auto outcome = load(c.request);
        ASSERT_TRUE(outcome.error) << c.request.url.absoluteString();
        EXPECT_EQ(outcome.error->domain, "NSURLErrorDomain");
        EXPECT_EQ(outcome.error->code, c.code) << c.request.url.absoluteString();
        EXPECT_EQ(outcome.error->localizedDescription(), c.description);
        // Each error names the failing URL in its userInfo, exactly as the request spelled it.
        EXPECT_EQ(outcome.error->userInfo.at(URLErrorFailingURLStringKey), c.request.url.absoluteString());
        EXPECT_FALSE(outcome.data);
        EXPECT_FALSE(outcome.response);
        // The 3 s bound shows each failure comes promptly; the slow case ends at its 0.3 s
        // timeout, not after the 5 s delay.
        EXPECT_LT(outcome.took, 3s);
    }
}

TEST_F(URLSessionTest, TheSessionTimeoutAppliesWhenTheRequestKeepsTheDefault)
{
    m_server.route("/slow", Response::ok("late").after(5s));
    URLSessionConfiguration configuration;
    // The request keeps its default timeout, so the configuration's 0.3 s is the one that applies.
    configuration.timeoutIntervalForRequest = 0.3;
    auto outcome = load(URLRequest(*URL::withString(m_server.url("/slow"))), URLSession::make(configuration));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, URLErrorTimedOut);
    // The load lasts about the 0.3 s timeout: not much less than it, and far less than the 5 s
    // delay.
    EXPECT_GE(outcome.took, 250ms);
    EXPECT_LT(outcome.took, 3s);
}

TEST_F(URLSessionTest, CancellingEndsTheLoadOnceWithCancelled)
{
    m_server.route("/hang", Response::ok("never").after(20s));
    std::promise<Outcome> promise;
    int calls = 0;
    auto task = URLSession::shared()->dataTask(*URL::withString(m_server.url("/hang")),
                                               [&](std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<Error> error) {
                                                   // Counting calls catches any second completion; only
                                                   // the first sets the promise, because setting a
                                                   // std::promise twice throws.
                                                   if (++calls == 1)
                                                       promise.set_value({ std::move(data), std::move(response), std::move(error) });
                                               });
    task->resume();
    // Cancelling only after the server has the request tests cancelling a load that is in flight.
    ASSERT_TRUE(m_server.waitForRequests("/hang", 1));
    task->cancel();
    // A second cancel must not produce a second completion.
    task->cancel();
    auto future = promise.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    auto outcome = future.get();
    EXPECT_EQ(outcome.error->code, URLErrorCancelled);
    EXPECT_EQ(outcome.error->localizedDescription(), "cancelled");
    // A cancelled task ends in the Completed state.
    EXPECT_EQ(task->state(), URLSessionTaskState::Completed);

    // Not started yet: cancelled at once, and never sent.
    std::promise<long> notStarted;
    auto idle = URLSession::shared()->dataTask(*URL::withString(m_server.url("/hang")),
                                               [&](auto, auto, std::optional<Error> error) { notStarted.set_value(error->code); });
    // Cancelling before resume completes the task at once with Cancelled, and the later resume
    // sends nothing.
    idle->cancel();
    idle->resume();
    EXPECT_EQ(notStarted.get_future().get(), URLErrorCancelled);
    // The pause gives any stray completion or request time to show up before the counts are
    // checked.
    std::this_thread::sleep_for(50ms); // nothing more may arrive
    EXPECT_EQ(calls, 1);
    // Only the first task reached the server.
    EXPECT_EQ(m_server.requestCount("/hang"), 1u);
}

TEST_F(URLSessionTest, DeliversOnTheMainQueueWhenAskedAndManyLoadsRunAtOnce)
{
    m_server.route("/n", [](const LoopbackHttpServer::Request& request) { return Response::ok(request.target).after(100ms); });
    // With the main queue given, completions are queued to the main thread, and the test drives
    // that thread with runUntil below.
    auto session = URLSession::make({}, &DispatchQueue::main());
    int done = 0;
    bool allOnMain = true;
    for (int i = 0; i < 20; ++i) {
        session->dataTask(*URL::withString(m_server.url("/n?i=" + std::to_string(i))),
                          [&, i](std::optional<Data> data, auto, std::optional<Error> error) {
                              allOnMain = allOnMain && RunLoop::isMainThread();
                              EXPECT_FALSE(error);
                              EXPECT_EQ(std::string(data->begin(), data->end()), "/n?i=" + std::to_string(i));
                              ++done;
                          })
            ->resume();
    }
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(runUntil([&] { return done == 20; }));
    EXPECT_TRUE(allOnMain);
    // Twenty 100 ms answers would take 2 s one after another; finishing under 1.5 s shows they
    // overlap.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms); // concurrent, not one after another
}

TEST_F(URLSessionTest, AReceiverGetsTheBodyInOrderAndStopsTheLoadByAnsweringFalse)
{
    // 8 << 20 is 8 MiB of a repeating alphabet, so any missing, repeated or reordered piece
    // changes the received text.
    std::string body(8 << 20, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 26);
    m_server.route("/big.bin", Response::ok(body, "application/octet-stream"));

    struct Case {
        std::size_t stopAfter; // answer false once this many bytes arrived
        bool completes;
    };
    // A limit of SIZE_MAX never stops, so the whole body is read; a limit of 1 stops after the
    // first piece.
    for (auto c : { Case { SIZE_MAX, true }, Case { 1, false } }) {
        std::string received;
        std::atomic<int> callsAfterStop { 0 };
        bool stopped = false;
        std::promise<Outcome> promise;
        auto task = URLSession::shared()->dataTask(*URL::withString(m_server.url("/big.bin")),
                                                   [&](std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<Error> error) {
                                                       promise.set_value({ std::move(data), std::move(response), std::move(error) });
                                                   });
        task->setDidReceiveData([&](std::string_view piece) {
            // Any piece that comes after the receiver answered false is counted here; the stopping
            // case expects none.
            if (stopped)
                ++callsAfterStop;
            received.append(piece);
            stopped = received.size() >= c.stopAfter;
            return !stopped;
        });
        task->resume();
        auto future = promise.get_future();
        ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
        auto outcome = future.get();
        if (c.completes) {
            ASSERT_FALSE(outcome.error);
            // When a receiver is set, the completion gets empty data instead of the body.
            EXPECT_TRUE(outcome.data && outcome.data->empty()) << "the body went to the receiver, not into memory";
            EXPECT_TRUE(received == body) << "pieces arrive whole and in order";
        } else {
            ASSERT_TRUE(outcome.error);
            // Answering false ends the load as cancelled, with no data.
            EXPECT_EQ(outcome.error->code, URLErrorCancelled);
            EXPECT_FALSE(outcome.data);
            EXPECT_LT(received.size(), body.size()) << "the load stopped before the body ended";
            EXPECT_EQ(callsAfterStop, 0);
        }
    }
}

TEST_F(URLSessionTest, AVeryLargeTimeOutNeverExpires)
{
    m_server.route("/later", Response::ok("in time").after(200ms));
    // 1e300 and infinity seconds exceed what a nanosecond duration can hold, and 1e12 is huge but
    // finite; each must act as no limit instead of expiring at once.
    for (double timeout : { 1e300, std::numeric_limits<double>::infinity(), 1e12 }) {
        URLRequest request(*URL::withString(m_server.url("/later")));
        request.timeoutInterval = timeout;
        URLSessionConfiguration configuration;
        configuration.timeoutIntervalForResource = timeout;
        auto outcome = load(request, URLSession::make(configuration));
        // gtest evaluates the streamed description only when the assertion fails, that is, only
        // when an error exists.
        ASSERT_FALSE(outcome.error) << timeout << ": " << outcome.error->description();
        EXPECT_EQ(outcome.body(), "in time");
    }
}

TEST_F(URLSessionTest, ABodyOnARequestThatSendsNoneFailsAtOnceAndNoLengthIsSentWithoutItsBytes)
{
    m_server.route("/upload", Response::ok("got it"));
    struct Case {
        std::string method;
        bool stream;
    };
    // GET and HEAD requests may not carry a body, whether it is given as bytes or as a stream.
    for (auto& c : std::vector<Case> { { "GET", false }, { "GET", true }, { "HEAD", false } }) {
        URLRequest request(*URL::withString(m_server.url("/upload")));
        request.httpMethod = c.method;
        if (c.stream) {
            auto body = std::make_shared<HTTPBodyStream>();
            body->append(Data { 'a', 'b' });
            request.httpBodyStream = body;
        } else {
            request.httpBody = Data { 'a', 'b' };
        }
        // A Content-Length written by the caller does not change the refusal.
        request.setValue("2", "Content-Length");
        auto outcome = load(request);
        ASSERT_TRUE(outcome.error) << c.method;
        EXPECT_EQ(outcome.error->code, URLErrorDataLengthExceedsMaximum);
        EXPECT_EQ(outcome.error->localizedDescription(), "A " + c.method + " request cannot send a body: set its method (POST, PUT, ...) to upload it.");
        // The refusal comes before any connection, so it returns quickly and the server sees none
        // of these requests.
        EXPECT_LT(outcome.took, 2s);
    }
    EXPECT_EQ(m_server.requestCount("/upload"), 0u) << "nothing was sent";

    // A length the caller wrote is never sent on its own: the session writes the length of what it sends.
    for (auto method : { "DELETE", "GET", "POST" }) {
        URLRequest request(*URL::withString(m_server.url("/upload")));
        request.httpMethod = method;
        // With no body, a length of 8 would leave the server waiting for bytes that never come;
        // the 2 s bound catches such a hang.
        request.setValue("8", "Content-Length");
        auto outcome = load(request);
        ASSERT_FALSE(outcome.error) << method << ": " << outcome.error->description();
        EXPECT_LT(outcome.took, 2s) << method;
    }
    for (auto& sent : m_server.requests())
        EXPECT_NE(sent.header("Content-Length"), "8") << sent.method;
}

TEST_F(URLSessionTest, AResponseReceiverHearsTheStatusBeforeTheFirstPiece)
{
    m_server.route("/missing", Response::withStatus(404, "no such page").header("X-Why", "gone"));
    // The redirect is followed, so the receivers hear only the final 404, with its final URL.
    m_server.route("/moved", Response::redirect("/missing"));
    std::promise<Outcome> promise;
    std::vector<std::string> events;
    auto task = URLSession::shared()->dataTask(*URL::withString(m_server.url("/moved")),
        [&](std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<Error> error) {
            promise.set_value({ std::move(data), std::move(response), std::move(error) });
        });
    // The response callback gets the status, headers and URL after any redirects, before any body
    // piece.
    task->setDidReceiveResponse([&](const HTTPURLResponse& response) {
        events.push_back("response " + std::to_string(response.statusCode) + " " + response.valueForHTTPHeaderField("X-Why").value_or("") + " " +
                         response.url.absoluteString());
    });
    task->setDidReceiveData([&](std::string_view piece) {
        events.push_back("data " + std::string(piece));
        return true;
    });
    task->resume();
    auto future = promise.get_future();
    ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
    ASSERT_FALSE(future.get().error);
    // Exactly two events arrive, in order: the 404 response from /missing, then its body in one
    // piece; nothing is heard for the redirect hop.
    EXPECT_EQ(events, (std::vector<std::string> { "response 404 gone " + m_server.url("/missing"), "data no such page" }));
}

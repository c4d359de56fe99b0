// URLSession's data-task publisher against a real HTTP server on 127.0.0.1.
#include "Combine/DataTaskPublisher.h"

#include "LoopbackHttpServer.h"
#include "QuillTest.h"

using namespace Combine;
using namespace Foundation;
using namespace std::chrono_literals;
using QuillTesting::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

namespace {

// The real-time fixture is used because the server answers on real sockets. runUntil waits on the
// real clock, and the server starts before each test body.
class DataTaskPublisherTest : public QuillTesting::RealTimeQuillTest {
protected:
    DataTaskPublisherTest() { m_server.start(); }

    AnyPublisher<DataTaskPublisherOutput> publisher(const std::string& url)
    {
        // URL::withString's result is dereferenced without a check, so the URL passed in must
        // parse. Outputs are delivered on the main queue.
        return dataTaskPublisher(URLSession::shared(), URLRequest(*URL::withString(url))).receive(DispatchQueue::main());
    }

    LoopbackHttpServer m_server;
};

} // namespace

TEST_F(DataTaskPublisherTest, EachSubscriberSendsItsOwnRequestAndGetsAnyStatusAsAValue)
{
    // A 500 still arrives as a value with its body, followed by finished, not as a failure.
    m_server.route("/item", Response::withStatus(500, "{\"id\":1}"));
    auto items = publisher(m_server.url("/item"));
    // Building the publisher sends nothing. Each subscriber starts its own request.
    EXPECT_EQ(m_server.requestCount("/item"), 0u) << "nothing is sent before a subscriber attaches";

    std::vector<std::string> events;
    AnyCancellableSet cancellables;
    for (int i = 0; i < 2; ++i) {
        items.sink([&](Completion completion) { events.push_back(completion.isFinished() ? "finished" : "failure"); },
                   [&](DataTaskPublisherOutput output) {
                       EXPECT_TRUE(RunLoop::isMainThread());
                       events.push_back(std::to_string(output.response.statusCode) + " " + std::string(output.data.begin(), output.data.end()));
                   })
            .store(cancellables);
    }
    // The wait is for two values and two completions, one pair per subscriber.
    ASSERT_TRUE(runUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events, (std::vector<std::string> { "500 {\"id\":1}", "finished", "500 {\"id\":1}", "finished" }));
    EXPECT_EQ(m_server.requestCount("/item"), 2u);
}

TEST_F(DataTaskPublisherTest, ATransportErrorEndsTheStreamWithTheSessionsError)
{
    std::optional<Completion> completion;
    // refusedURL gives a connection that cannot be made. A value reaching the value handler would
    // fail the test.
    auto token = publisher(LoopbackHttpServer::refusedURL("/x")).sink([&](Completion c) { completion = c; }, [](auto) { ADD_FAILURE(); });
    ASSERT_TRUE(runUntil([&] { return completion.has_value(); }));
    ASSERT_FALSE(completion->isFinished());
    EXPECT_EQ(completion->error->domain, URLErrorDomain);
    EXPECT_EQ(completion->error->code, URLErrorCannotConnectToHost);
}

TEST_F(DataTaskPublisherTest, CancellingTheSubscriptionDropsTheAnswerAndReleasesTheSubscriber)
{
    // The answer comes 300 ms after the request, which leaves time to cancel while it is in
    // flight.
    m_server.route("/slow", Response::ok("late").after(300ms));
    // Both closures capture witness. After the reset only they hold it, so weakWitness expires
    // exactly when the subscriber's closures are freed.
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> weakWitness = witness;
    bool delivered = false;
    auto token = publisher(m_server.url("/slow")).sink([&, witness](Completion) { delivered = true; }, [&, witness](auto) { delivered = true; });
    witness.reset();
    // Waiting until the server has the request ensures the cancel interrupts a request that is in
    // flight.
    ASSERT_TRUE(m_server.waitForRequests("/slow", 1));
    token.cancel();
    EXPECT_TRUE(runUntil([&] { return weakWitness.expired(); }));
    // Waiting 0.6 s, past the 300 ms delay, checks that the late answer never reaches the freed
    // handlers.
    EXPECT_FALSE(runUntil([&] { return delivered; }, 0.6));
}

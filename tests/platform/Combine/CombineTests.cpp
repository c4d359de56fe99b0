// Combine: published properties, operators, delivery and cancellation, on the
// virtual clock.
#include "Combine/ObservableObject.h"
#include "Combine/PassthroughSubject.h"
#include "Combine/Published.h"
#include "Foundation/DispatchQueue.h"

#include "QuillTest.h"

#include <atomic>
#include <condition_variable>
#include <thread>

using namespace Combine;
using Foundation::Error;
using Foundation::Result;

namespace {

class CombineTest : public QuillTesting::QuillTest { };

class Model : public ObservableObject {
public:
    Published<int> count { *this, 0 };
    Published<std::string> name { *this, "a" };
};

struct Recorder {
    std::vector<std::string> events;
};

} // namespace

TEST_F(CombineTest, PublishedSendsWillChangeThenTheNewValueBeforeStoringIt)
{
    Model model;
    std::vector<std::string> events;
    // The willChange sink reads count when it fires. It sees the old value, which shows that
    // willChange goes out before the new value is stored.
    auto willChange = model.objectWillChange().sink([&](auto) { events.push_back("willChange count=" + std::to_string(model.count.get())); });
    // On subscribing, the publisher sends the current value at once, which gives "value 0 while
    // count=0". Later values also arrive while count still holds the old value.
    auto values = model.count.publisher().sink([&](int value) {
        events.push_back("value " + std::to_string(value) + " while count=" + std::to_string(model.count.get()));
    });

    model.count = 1;
    // An equal value is not filtered out: willChange and the value are both sent again.
    model.count = 1; // the same value is published again
    // Assigning name fires the model's shared objectWillChange but not count's publisher, which
    // gives the final lone "willChange count=1".
    model.name = "b";

    EXPECT_EQ(events, (std::vector<std::string> { "value 0 while count=0", "willChange count=0", "value 1 while count=0",
                                                   "willChange count=1", "value 1 while count=1", "willChange count=1" }));
    EXPECT_EQ(model.count.get(), 1);
    EXPECT_EQ(model.name.get(), "b");
}

TEST_F(CombineTest, ReleasingOrCancellingTheTokenEndsTheSubscription)
{
    PassthroughSubject<int> subject;
    std::vector<int> kept, dropped, cancelled;
    AnyCancellableSet set;
    // store hands the token to the set, which keeps the subscription alive until the set is
    // cleared.
    subject.sink([&](int value) { kept.push_back(value); }).store(set);
    {
        // The token is destroyed at the closing brace, which ends this subscription, so dropped
        // receives only 1.
        auto token = subject.sink([&](int value) { dropped.push_back(value); });
        subject.send(1);
    }
    auto token = subject.sink([&](int value) { cancelled.push_back(value); });
    subject.send(2);
    token.cancel();
    // Cancelling a second time has no effect.
    token.cancel();
    subject.send(3);

    EXPECT_EQ(kept, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(dropped, (std::vector<int> { 1 }));
    EXPECT_EQ(cancelled, (std::vector<int> { 2 }));
    EXPECT_EQ(subject.subscriberCount(), 1u);
    set.clear();
    EXPECT_EQ(subject.subscriberCount(), 0u);
}

TEST_F(CombineTest, ReceiveOnTheMainRunLoopDeliversLaterInOrderAndDropsWhatIsQueuedAtCancel)
{
    // This Published has no owning ObservableObject and only publishes its own values.
    Published<int> page { 0 };
    std::vector<int> delivered;
    // receive queues each value, including the initial 0, on the main run loop. Nothing arrives
    // until advance(0) turns the loop.
    auto token = page.publisher().receive(Foundation::RunLoop::main()).sink([&](int value) { delivered.push_back(value); });
    page = 1;
    page = 2;
    EXPECT_TRUE(delivered.empty()) << "nothing arrives before the run loop turns";
    advance(0);
    EXPECT_EQ(delivered, (std::vector<int> { 0, 1, 2 }));

    page = 3;
    // Cancelling drops the 3 that is already queued, so the next turn of the loop delivers
    // nothing.
    token.cancel();
    advance(0);
    EXPECT_EQ(delivered, (std::vector<int> { 0, 1, 2 }));
}

TEST_F(CombineTest, TryMapFailureEndsTheStreamOnceAndCancelsTheChainAbove)
{
    PassthroughSubject<std::string> subject;
    std::vector<std::string> events;
    // Trace: "ab" becomes "ab!" and then 3. "bad" becomes "bad!", which tryMap turns into an error
    // that ends the stream.
    auto token = subject.eraseToAnyPublisher()
                     .map([](std::string text) { return text + "!"; })
                     .tryMap([](std::string text) -> Result<int> {
                         if (text == "bad!")
                             return Error::make("Test", 7, "refused " + text);
                         return int(text.size());
                     })
                     .receive(Foundation::DispatchQueue::main())
                     .eraseToAnyPublisher()
                     .sink([&](Completion completion) { events.push_back(completion.isFinished() ? "finished" : "failure " + completion.error->localizedDescription()); },
                           [&](int value) { events.push_back("value " + std::to_string(value)); });
    subject.send("ab");
    subject.send("bad");
    // "late" is sent before the queued failure is delivered. It is still dropped, because the
    // failure cancels the chain up to the subject at once.
    subject.send("late"); // after the failure, before the main queue ran
    advance(0);
    subject.send("later");
    advance(0);

    EXPECT_EQ(events, (std::vector<std::string> { "value 3", "failure refused bad!" }));
    EXPECT_EQ(subject.subscriberCount(), 0u) << "the subject no longer holds the finished subscriber";
}

TEST_F(CombineTest, ValuesSentFromBackgroundThreadsArriveOnTheMainThreadInOrder)
{
    PassthroughSubject<int> subject;
    std::vector<int> delivered;
    // The flag becomes true if any delivery runs off the main thread. It is atomic because it is
    // shared with the sink's closure.
    std::atomic<bool> offMain { false };
    auto token = subject.eraseToAnyPublisher().receive(Foundation::RunLoop::main()).sink([&](int value) {
        offMain = offMain || !Foundation::RunLoop::isMainThread();
        delivered.push_back(value);
    });
    std::thread sender([&] {
        for (int i = 0; i < 100; ++i)
            subject.send(i);
    });
    // Cancel and re-subscribe others while values flow, to exercise the subject's guard.
    std::thread churn([&] {
        // Each sink's token is a temporary, so the subscription ends at the end of the statement,
        // while the sender is still sending.
        for (int i = 0; i < 100; ++i)
            subject.sink([](int) { });
    });
    sender.join();
    churn.join();
    // After both threads join, one turn of the main loop delivers all 100 values in the order they
    // were sent.
    advance(0);

    ASSERT_EQ(delivered.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(delivered[i], i);
    EXPECT_FALSE(offMain);
}

/*
 * Tests the main RunLoop together with DispatchQueue, Timer and NotificationCenter. In
 * RunLoopTest, advance(s) moves a virtual clock forward and runs entries as they fall due, and
 * runUntil keeps running the loop until a condition holds. RealRunLoopTest uses real time and lets
 * GLib's main context drive the loop, including holding dispatched work back until it is released.
 * Two further tests run in child processes: one exits while a thread keeps dispatching to the main
 * queue, and one drives the loop off the main thread.
 */
#include "Foundation/DispatchQueue.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"
#include "Foundation/Timer.h"
#include "QuillTest.h"

#include <glib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Foundation;

namespace {

// Adds nothing: the tests use QuillTest's virtual clock and loop helpers.
class RunLoopTest : public QuillTesting::QuillTest { };

TEST_F(RunLoopTest, DueEntriesRunInTimeOrderThenSubmissionOrder)
{
    std::vector<std::string> order;
    auto start = DispatchTime::now();
    DispatchQueue::main().asyncAfter(start + Seconds(2), [&] { order.push_back("2s"); });
    DispatchQueue::main().asyncAfter(start + Seconds(1), [&] { order.push_back("1s-a"); });
    DispatchQueue::main().async([&] { order.push_back("now"); });
    DispatchQueue::main().asyncAfter(start + Seconds(1), [&] { order.push_back("1s-b"); });

    // At 0.999 s only the immediate entry has run; both one-second entries are not yet due.
    advance(0.999);
    EXPECT_EQ(order, (std::vector<std::string> { "now" }));
    // The one-second entries run in submission order ("1s-a" before "1s-b") before the two-second
    // one.
    advance(1.5);
    EXPECT_EQ(order, (std::vector<std::string> { "now", "1s-a", "1s-b", "2s" }));
    // The clock ends at the sum of the advances, 0.999 + 1.5 = 2.499, not at the last due time.
    EXPECT_NEAR((DispatchTime::now() - start).count(), 2.499, 1e-9);
}

TEST_F(RunLoopTest, VirtualTimeIsTheDueTimeWhileAnEntryRuns)
{
    auto start = DispatchTime::now();
    double seenAt = -1;
    // The entry sees now() as exactly start + 0.4, although the loop is advanced to 5.
    DispatchQueue::main().asyncAfter(start + Seconds(0.4), [&] { seenAt = (DispatchTime::now() - start).count(); });
    advance(5);
    EXPECT_NEAR(seenAt, 0.4, 1e-9);
}

TEST_F(RunLoopTest, OneShotTimerFiresOnceAndReleasesItsBlock)
{
    int fired = 0;
    auto owner = std::make_shared<int>(7);
    std::weak_ptr<int> weakOwner = owner;
    auto timer = Timer::scheduledTimer(Seconds(1.5), Repeats::No, [&, owner](auto&) { ++fired; });
    // After this, the timer's block holds the only strong reference, so weakOwner expires only if
    // the block is dropped once it has fired.
    owner.reset();
    // 1.49 is still short of the 1.5 s interval.
    advance(1.49);
    EXPECT_EQ(fired, 0);
    advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(weakOwner.expired());
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsPhaseAndStopsWhenInvalidated)
{
    std::vector<double> at;
    auto start = DispatchTime::now();
    // Fires at 0.3, 0.6, 0.9 and 1.2, each on an exact multiple, and invalidates itself from
    // inside its own block on the fourth call.
    auto timer = Timer::scheduledTimer(Seconds(0.3), Repeats::Yes, [&](const std::shared_ptr<Timer>& t) {
        at.push_back((DispatchTime::now() - start).count());
        if (at.size() == 4)
            t->invalidate();
    });
    advance(3);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_NEAR(at[0], 0.3, 1e-9);
    EXPECT_NEAR(at[3], 1.2, 1e-9);
    // After invalidation, nothing remains queued for the timer.
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
}

TEST_F(RunLoopTest, InvalidatedBeforeFiringNeverRuns)
{
    bool fired = false;
    auto timer = Timer::scheduledTimer(Seconds(1), Repeats::No, [&](auto&) { fired = true; });
    advance(0.5);
    timer->invalidate();
    advance(2);
    EXPECT_FALSE(fired);
}

TEST_F(RunLoopTest, TimerWhoseBlockDestroysItsOwner)
{
    // The block drops the last strong reference to Owner, whose destructor invalidates the same
    // timer while it is still firing; one tick shows the repeating timer stopped there.
    struct Owner {
        std::shared_ptr<Timer> timer;
        ~Owner() { timer->invalidate(); }
    };
    auto owner = std::make_shared<Owner>();
    int ticks = 0;
    owner->timer = Timer::scheduledTimer(Seconds(0.3), Repeats::Yes, [&](auto&) {
        ++ticks;
        owner.reset();
    });
    advance(2);
    EXPECT_EQ(ticks, 1);
}

TEST_F(RunLoopTest, WorkFromBackgroundThreadsReachesTheMainThread)
{
    std::atomic<int> onMain { 0 };
    for (int i = 0; i < 50; ++i) {
        DispatchQueue::global().async([&] {
            // Adds 1 on the main thread and 1000 anywhere else, so the total reaches exactly 50
            // only if every block ran on the main thread.
            DispatchQueue::main().async([&] { onMain += RunLoop::isMainThread() ? 1 : 1000; });
        });
    }
    EXPECT_TRUE(runUntil([&] { return onMain.load() == 50; }));
}

TEST_F(RunLoopTest, NotificationsReachMatchingObserversOnly)
{
    auto& center = NotificationCenter::defaultCenter();
    std::vector<std::string> seen;
    // Observer A filters by name on the main OperationQueue; B passes a null queue and reads the
    // posted object as int.
    auto tokenA = center.addObserver("didFetchAndActivate", nullptr, &OperationQueue::main(), [&](const Notification& n) {
        seen.push_back("A:" + n.name + (n.object.has_value() ? "+object" : ""));
    });
    auto tokenB = center.addObserver("userUpdated", nullptr, nullptr, [&](const Notification& n) {
        seen.push_back("B:" + std::to_string(std::any_cast<int>(n.object)));
    });
    center.post("didFetchAndActivate");
    center.post("userUpdated", 42);
    center.removeObserver(tokenA);
    // A is gone and B listens for a different name, so this third post reaches no one.
    center.post("didFetchAndActivate");
    EXPECT_EQ(seen, (std::vector<std::string> { "A:didFetchAndActivate", "B:42" }));
}

TEST_F(RunLoopTest, NotificationFromBackgroundIsDeliveredOnTheMainQueue)
{
    bool onMain = false;
    auto token = NotificationCenter::defaultCenter().addObserver("onNetworkStatusChanged", nullptr, &OperationQueue::main(),
        [&](const Notification&) { onMain = RunLoop::isMainThread(); });
    // Posted from a global-queue thread; an observer registered with the main OperationQueue must
    // still run on the main thread.
    DispatchQueue::global().async([] { NotificationCenter::defaultCenter().post("onNetworkStatusChanged", true); });
    EXPECT_TRUE(runUntil([&] { return onMain; }));
}

TEST_F(RunLoopTest, AThreadDispatchingToTheMainQueueWhileTheProcessExitsDoesNotStopIt)
{
    // A video's streaming thread or a download may still hand work to the main
    // queue while exit() runs the static destructors.
    EXPECT_EXIT(
        {
            std::atomic<bool> started { false };
            std::thread([&] {
                // Keeps dispatching without end while std::exit runs static destructors in the
                // child process; the child must still exit with code 0.
                for (;;) {
                    DispatchQueue::main().async([] { });
                    started = true;
                }
            }).detach();
            while (!started)
                std::this_thread::yield();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

class RealRunLoopTest : public QuillTesting::RealTimeQuillTest { };

TEST_F(RealRunLoopTest, GLibDrivenLoopRunsTimersAndDispatchedWork)
{
    // From here on, iterations of GLib's main context run the loop's timers and queued work.
    RunLoop::main().attachToGLibMainContext();
    int ticks = 0;
    bool dispatched = false;
    auto timer = Timer::scheduledTimer(Seconds(0.01), Repeats::Yes, [&](auto& t) {
        if (++ticks == 3)
            t->invalidate();
    });
    DispatchQueue::global().async([&] { DispatchQueue::main().async([&] { dispatched = true; }); });
    EXPECT_TRUE(runUntil([&] { return ticks == 3 && dispatched; }, 5));
}

TEST_F(RealRunLoopTest, HeldFromGLibTheWorkWaitsInOrderUntilReleased)
{
    RunLoop::main().attachToGLibMainContext();
    // While held, queued main-queue work is kept back and not run from GLib.
    RunLoop::main().setGLibDispatchHeld(true);
    std::vector<std::string> order;
    std::atomic<bool> queuedFromAnotherThread { false };
    DispatchQueue::main().async([&] { order.push_back("first"); });
    // Joined so the second entry is queued from another thread before anything is checked.
    std::thread([&] {
        DispatchQueue::main().async([&] { order.push_back("second"); });
        queuedFromAnotherThread = true;
    }).join();
    ASSERT_TRUE(queuedFromAnotherThread);

    // GLib's main context runs its own sources meanwhile, not the held work.
    bool glibRan = false;
    // A one-shot GLib timeout after 50 ms; the unary plus turns the lambda into a plain function
    // pointer for GSourceFunc.
    g_timeout_add(50, +[](gpointer ran) -> gboolean { *static_cast<bool*>(ran) = true; return G_SOURCE_REMOVE; }, &glibRan);
    while (!glibRan)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_TRUE(order.empty());

    RunLoop::main().setGLibDispatchHeld(false);
    // Bounded at 1000 iterations; the held entries must then run in the order they were queued.
    for (int turn = 0; turn < 1000 && order.size() < 2; ++turn)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(order, (std::vector<std::string> { "first", "second" }));
}

using RunLoopDeathTest = RunLoopTest;

TEST_F(RunLoopDeathTest, DrivingTheLoopOffTheMainThreadStops)
{
    // Calling runPending from a thread other than the main one must abort with this message.
    EXPECT_DEATH(std::thread([] { RunLoop::main().runPending(); }).join(), "RunLoop driven off the main thread");
}

} // namespace

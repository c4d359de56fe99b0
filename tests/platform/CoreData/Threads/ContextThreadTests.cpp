// Contexts used from real threads at once: a private child on background
// threads and its main-queue parent on this thread. Run under
// ThreadSanitizer too (label tsan).
#include "../CoreDataTestSupport.h"

#include "QuillTest.h"
#include "Watchdog.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace CoreData;
using namespace CoreDataTesting;

namespace {

// Each test opens its store under home() and bounds its waits with a 60-second watchdog.
class CoreDataThreadTest : public QuillTesting::QuillTest { };

// Four worker threads each insert 25 entries through the private child. Inside the child's block
// they save the child and then the parent. Meanwhile this thread fetches and saves through the
// parent 50 times.
TEST_F(CoreDataThreadTest, AChildOnManyThreadsAndItsParentOnThisOneNeitherRaceNorDeadlock)
{
    auto path = home() / "threads.sqlite";
    auto parent = openContext(path);
    ASSERT_TRUE(parent);
    auto child = NSManagedObjectContext::make(NSManagedObjectContextConcurrencyType::privateQueue);
    // The child is given no store of its own, so its saves reach the file only through the
    // parent's saves, which the final row count checks.
    child->setParentContext(parent);

    QuillTesting::Watchdog watchdog(std::chrono::seconds(60), "the child's and the parent's saves");
    constexpr int Threads = 4;
    constexpr int PerThread = 25;
    // Atomic because the workers and this thread all count failures at the same time.
    std::atomic<int> failures { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        // t is copied so each worker keeps its own number while the loop moves on; the rest is
        // captured by reference and outlives the workers, which are joined below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                child->performAndWait([&] {
                    // Names such as 2-7 are unique across threads and passes, so no insert can
                    // replace another.
                    insertEntry(child, std::to_string(t) + "-" + std::to_string(i), i);
                    if (!child->save().ok())
                        ++failures;
                    // The parent's save from inside the child's block, as the cache does it.
                    parent->performAndWait([&] {
                        if (!parent->save().ok())
                            ++failures;
                    });
                });
            }
        });
    }
    // Meanwhile this (main) thread reads and saves through the parent.
    for (int i = 0; i < 50; ++i) {
        parent->performAndWait([&] {
            if (!parent->fetch(NSFetchRequest("Entry")).ok() || !parent->save().ok())
                ++failures;
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(failures.load(), 0);
    // 4 threads times 25 entries gives 100 rows.
    EXPECT_EQ(rawQuery(path, "SELECT count(*) FROM \"Entry\""), std::to_string(Threads * PerThread));
}

TEST_F(CoreDataThreadTest, PerformAndWaitInsideItselfRunsAtOnce)
{
    auto context = openContext(home() / "reentrant.sqlite");
    auto child = NSManagedObjectContext::make(NSManagedObjectContextConcurrencyType::privateQueue);
    child->setParentContext(context);
    // Only the worker touches order until the join, so it needs no lock.
    std::vector<int> order;
    QuillTesting::Watchdog watchdog(std::chrono::seconds(60), "performAndWait inside itself");
    std::thread worker([&] {
        child->performAndWait([&] {
            order.push_back(1);
            // A nested performAndWait on the queue already running the block must run inline.
            // Waiting for its own queue would never return, so 2 lands between 1 and 3.
            child->performAndWait([&] { order.push_back(2); });
            order.push_back(3);
        });
    });
    worker.join();
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST_F(CoreDataThreadTest, PerformRunsBlocksInOrderOnThePrivateQueue)
{
    auto context = openContext(home() / "perform.sqlite");
    auto child = NSManagedObjectContext::make(NSManagedObjectContextConcurrencyType::privateQueue);
    child->setParentContext(context);
    // The lock guards order, which the queue writes and this thread reads after waiting.
    std::mutex lock;
    std::vector<int> order;
    std::atomic<int> done { 0 };
    // perform returns at once; the 20 blocks run later on the private queue and must run in the
    // order queued.
    for (int i = 0; i < 20; ++i) {
        child->perform([&, i] {
            std::lock_guard guard(lock);
            EXPECT_FALSE(Foundation::RunLoop::isMainThread());
            order.push_back(i);
            ++done;
        });
    }
    EXPECT_TRUE(runUntil([&] { return done.load() == 20; }));
    std::lock_guard guard(lock);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
}

} // namespace

// The key/data cache used from real threads at once, the main thread among
// them. Run under ThreadSanitizer too (label tsan).
#include "Services/DataBaseManagerCacheAPI.h"

#include "Services/DataBaseManager.h"

#include "QuillTest.h"
#include "Watchdog.h"

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using namespace Quillscope;

using QuillTesting::bytes;

namespace {

class CacheThreadTest : public QuillTesting::QuillTest { };

TEST_F(CacheThreadTest, CachesMadeOnManyThreadsAtOnceShareOneStack)
{
    constexpr int Threads = 6;
    std::vector<std::shared_ptr<DataBaseManagerCacheAPI>> caches(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] { caches[std::size_t(t)] = DataBaseManagerCacheAPI::create(); });
    for (auto& thread : threads)
        thread.join();
    std::set<CoreData::NSManagedObjectContext*> viewContexts;
    for (auto& cache : caches) {
        ASSERT_TRUE(cache);
        viewContexts.insert(cache->managedObjectContext().get());
    }
    EXPECT_EQ(viewContexts.size(), 1u) << "one container, built once";
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(CacheThreadTest, BackgroundCallersAndTheMainThreadTogetherNeitherRaceNorDeadlock)
{
    auto cache = DataBaseManagerCacheAPI::create();
    ASSERT_TRUE(cache);
    constexpr int Threads = 3;
    constexpr int PerThread = 20;
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
                cache->save(bytes(key), key);
                cache->fetch(key, [&](const std::optional<Foundation::Data>& data) {
                    if (data != bytes(key))
                        ++mismatches;
                });
            }
        });
    }
    // The main thread saves and reads at the same time, through the same cache.
    for (int i = 0; i < PerThread; ++i) {
        cache->save(bytes("main"), "main-" + std::to_string(i));
        cache->fetch("main-0", [&](const std::optional<Foundation::Data>& data) {
            if (data != bytes("main"))
                ++mismatches;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);

    // A second cache (a fresh working context) sees everything in the store.
    auto other = DataBaseManagerCacheAPI::create();
    int found = 0;
    for (int t = 0; t < Threads; ++t) {
        for (int i = 0; i < PerThread; ++i) {
            other->fetch("k" + std::to_string(t) + "-" + std::to_string(i), [&](const std::optional<Foundation::Data>& data) {
                found += data.has_value();
            });
        }
    }
    EXPECT_EQ(found, Threads * PerThread);
}

TEST_F(CacheThreadTest, ACallFromInsideACompletionDoesNotDeadlock)
{
    auto cache = DataBaseManagerCacheAPI::create();
    cache->save(bytes("v"), "outer");
    std::optional<Foundation::Data> inner;
    std::thread worker([&] {
        cache->fetch("outer", [&](const std::optional<Foundation::Data>& data) {
            cache->save(data, "copy");
            cache->fetch("copy", [&](const std::optional<Foundation::Data>& copied) { inner = copied; });
        });
    });
    worker.join();
    EXPECT_EQ(inner, bytes("v"));
}

// The main thread calls the cache from inside a block of the cache's own
// view context while a worker saves through the cache: the main thread holds
// the view context and wants the working context, the worker holds the
// working context and wants the view context for its save.
TEST_F(CacheThreadTest, CallingTheCacheInsideItsViewContextsBlockWhileAWorkerSavesDoesNotDeadlock)
{
    auto cache = DataBaseManagerCacheAPI::create();
    ASSERT_TRUE(cache);
    QuillTesting::Watchdog watchdog(std::chrono::seconds(60), "the main thread's and the worker's cache calls");
    std::atomic<bool> stop { false };
    std::atomic<int> workerSaves { 0 };
    std::thread worker([&] {
        for (int i = 0; !stop; ++i) {
            cache->save(bytes("w"), "worker-" + std::to_string(i % 10));
            ++workerSaves;
        }
    });
    constexpr int Rounds = 30;
    int mismatches = 0;
    for (int i = 0; i < Rounds; ++i) {
        // Round after round, so the two meet whatever the scheduling.
        while (workerSaves.load() < i)
            std::this_thread::yield();
        cache->managedObjectContext()->performAndWait([&] {
            std::string key = "main-" + std::to_string(i);
            cache->save(bytes(key), key);
            cache->fetch(key, [&](const std::optional<Foundation::Data>& data) { mismatches += data != bytes(key); });
        });
    }
    stop = true;
    worker.join();
    EXPECT_EQ(mismatches, 0);
    int found = 0;
    for (int i = 0; i < Rounds; ++i)
        cache->fetch("main-" + std::to_string(i), [&](const std::optional<Foundation::Data>& data) { found += data.has_value(); });
    EXPECT_EQ(found, Rounds);
}

} // namespace

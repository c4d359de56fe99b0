/*
 * Checks the key-to-bytes cache that sits over the shared database stack: save inserts or replaces
 * the one record per key, fetch answers through a completion, and deleteAll removes every record,
 * each logging a console line. storedKeys reads the store file over a separate SQLite connection,
 * so a test can show that a write reached disk and not only a context. Several tests build a
 * second DataBaseManager over the same files, either to act as a later launch or as a second copy
 * of the app writing the store in turn. A damaged file or a missing database shows how failures
 * are reported.
 */
#include "Services/DataBaseManagerCacheAPI.h"

#include "Services/CacheAPI.h"
#include "Services/DataBaseManager.h"

#include "Foundation/Paths.h"

#include "QuillTest.h"

#include <sqlite3.h>

#include <fstream>

using namespace Quillscope;

using QuillTesting::bytes;

namespace {

class CacheTest : public QuillTesting::QuillTest {
protected:
    // The count is checked right after fetch returns, so this relies on the completion having run
    // exactly once before fetch returns. The optional calls pointer hands that count back to a
    // test that also wants to check it.
    std::optional<Foundation::Data> fetched(DataBaseManagerCacheAPI& cache, const std::string& key, int* calls = nullptr)
    {
        std::optional<Foundation::Data> result;
        int count = 0;
        cache.fetch(key, [&](const std::optional<Foundation::Data>& data) {
            result = data;
            ++count;
        });
        EXPECT_EQ(count, 1) << "the completion runs exactly once";
        if (calls)
            *calls = count;
        return result;
    }

    // What the container's store file holds, read on a connection of its own.
    std::vector<std::string> storedKeys() const
    {
        std::vector<std::string> keys;
        sqlite3* db = nullptr;
        // Read-only and separate from the cache's contexts, so a key appears only once a save has
        // reached the file.
        sqlite3_open_v2((Foundation::Paths::dataDirectory() / "PocketSparkAPI.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT coalesce(key, '<none>') FROM CacheAPI ORDER BY Z_PK", -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return keys;
    }
};

// The cache's working context is the container's view context, its private context is a child of
// that, and both differ from the stack's own coordinator context.
TEST_F(CacheTest, SavingAKeyTwiceKeepsOneRecordWithTheSecondValue)
{
    auto cache = DataBaseManagerCacheAPI::create();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->managedObjectContext(), cache->coreDataStack()->persistentContainer()->viewContext());
    EXPECT_EQ(cache->privateMOC()->parentContext(), cache->managedObjectContext());
    EXPECT_NE(cache->managedObjectContext(), cache->coreDataStack()->managedObjectContext());

    cache->save(bytes("first"), "profile");
    cache->save(bytes("second"), "profile");
    // Only the first save logs an insert; replacing the value of an existing key adds no line.
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "$%# CORE DATA: Insert [profile] succeeded" }));
    EXPECT_EQ(storedKeys(), (std::vector<std::string> { "profile" })) << "in the file when save returns";
    EXPECT_EQ(fetched(*cache, "profile"), bytes("second"));
    EXPECT_EQ(consoleLines().back(), "$%# CORE DATA: Fetch [profile] succeeded");
}

// Saving nullopt still creates the record, so the fetch finds it and logs success yet answers
// nullopt. A missing key answers the same nullopt silently.
TEST_F(CacheTest, AbsentBytesMakeARecordWithoutData)
{
    auto cache = DataBaseManagerCacheAPI::create();
    cache->save(std::nullopt, "empty");
    EXPECT_EQ(fetched(*cache, "empty"), std::nullopt);
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "$%# CORE DATA: Insert [empty] succeeded", "$%# CORE DATA: Fetch [empty] succeeded" }));
    cache->save(bytes("now"), "empty");
    cache->save(std::nullopt, "empty"); // absent bytes clear a stored value
    EXPECT_EQ(fetched(*cache, "empty"), std::nullopt);
}

// Lookups match keys exactly and case-sensitively, and a miss logs nothing; "key" and "KEY" become
// two records.
TEST_F(CacheTest, UnknownKeysAnswerAbsentSilentlyAndKeysCompareExactly)
{
    auto cache = DataBaseManagerCacheAPI::create();
    cache->save(bytes("lower"), "key");
    m_console.clear();
    EXPECT_EQ(fetched(*cache, "missing"), std::nullopt);
    EXPECT_EQ(fetched(*cache, "KEY"), std::nullopt);
    EXPECT_TRUE(consoleLines().empty());
    cache->save(bytes("upper"), "KEY");
    EXPECT_EQ(fetched(*cache, "key"), bytes("lower"));
    EXPECT_EQ(fetched(*cache, "KEY"), bytes("upper"));
}

// deleteAll logs one line per removed record. The keyless record added below logs with empty
// brackets.
TEST_F(CacheTest, DeleteAllLogsEachRecordAndEmptiesTheStore)
{
    auto cache = DataBaseManagerCacheAPI::create();
    cache->deleteAll();
    EXPECT_TRUE(consoleLines().empty()) << "an empty store logs nothing";

    cache->save(bytes("1"), "a");
    cache->save(bytes("2"), "b");
    // A record with no key, as another writer of the store may leave one.
    cache->privateMOC()->performAndWait([&] {
        // Built in the private context with data only and no key, then synced inside the same
        // block so the record reaches the store before deleteAll runs.
        auto entity = CoreData::NSEntityDescription::entityForName("CacheAPI", *cache->managedObjectContext());
        CoreData::NSManagedObject::make<CacheAPI>(entity, cache->privateMOC())->setData(bytes("3"));
        cache->sync();
    });
    m_console.clear();
    cache->deleteAll();
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "$%# CORE DATA: Delete [a] succeeded", "$%# CORE DATA: Delete [b] succeeded",
                                  "$%# CORE DATA: Delete [] succeeded" }));
    EXPECT_TRUE(storedKeys().empty());
    EXPECT_EQ(fetched(*cache, "a"), std::nullopt);
}

// A key whose part after "?" carries a request body is printed with that part replaced by
// <redacted>, for the insert, fetch and delete lines alike. A key without "?" is printed
// unchanged.
TEST_F(CacheTest, KeysCarryingRequestBodiesArePrintedRedacted)
{
    auto cache = DataBaseManagerCacheAPI::create();
    const std::string key = "/api/login?keyHash=POST{\"user\":\"ann\",\"password\":\"hunter2\"}";
    cache->save(bytes("token"), key);
    EXPECT_EQ(fetched(*cache, key), bytes("token"));
    cache->deleteAll();
    for (auto& line : consoleLines()) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_NE(line.find("[/api/login?<redacted>]"), std::string::npos) << line;
    }
    // Three lines: the insert, the fetch and the delete.
    EXPECT_EQ(consoleLines().size(), 3u);
    EXPECT_EQ(DataBaseManagerCacheAPI::redactedKey("plain-key"), "plain-key");
}

// With a file that is not a database, create still returns a cache. The fetch still calls its
// completion once with nullopt, and the fetch and the save each log the same no-stores line.
TEST_F(CacheTest, AFailedLookupIsLoggedAndStillAnswersTheFetch)
{
    // The container's store cannot be opened: every lookup fails.
    std::ofstream(Foundation::Paths::dataDirectory() / "PocketSparkAPI.sqlite") << "damaged";
    auto cache = DataBaseManagerCacheAPI::create();
    ASSERT_TRUE(cache);
    m_console.clear();
    int calls = 0;
    EXPECT_EQ(fetched(*cache, "k", &calls), std::nullopt);
    EXPECT_EQ(calls, 1);
    cache->save(bytes("x"), "k");
    auto lines = consoleLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "$%# CORE DATA: This persistent store coordinator has no persistent stores, so it cannot fetch or save.");
    EXPECT_EQ(lines[1], lines[0]);
}

// A new manager with a new CoreDataAccess over the same name reads the record the first stack
// wrote.
TEST_F(CacheTest, RecordsSurviveANewProcessOfTheCache)
{
    DataBaseManagerCacheAPI::create()->save(bytes("kept"), "k");
    // A fresh stack over the same files, as the next launch makes.
    auto manager = DataBaseManager::create();
    manager->setDatabase(CoreDataAccess::create("PocketSparkAPI", false));
    DataBaseManager::setShared(manager);
    auto cache = DataBaseManagerCacheAPI::create();
    EXPECT_NE(cache->coreDataStack(), nullptr);
    EXPECT_EQ(fetched(*cache, "k"), bytes("kept"));
}

// Another copy of the app on this machine: a stack and a cache of its own
// over the same store file.
std::shared_ptr<DataBaseManagerCacheAPI> cacheOfAnotherCopy()
{
    // Keeps the current shared manager and puts it back after create, so the returned cache uses
    // the new stack while later create calls in the test get the original one.
    auto previous = DataBaseManager::shared();
    auto manager = DataBaseManager::create();
    manager->setDatabase(CoreDataAccess::create("PocketSparkAPI", false));
    DataBaseManager::setShared(manager);
    auto cache = DataBaseManagerCacheAPI::create();
    DataBaseManager::setShared(previous);
    return cache;
}

// Saves from the two caches interleave, including an update by mine of a record the other copy
// made. None may log a synchronize failure, the file must end with exactly a, b, c, d in insertion
// order, and each copy must read the other's latest bytes.
TEST_F(CacheTest, TwoCopiesOfTheAppWritingOneStoreInTurnKeepEveryRecord)
{
    auto mine = DataBaseManagerCacheAPI::create();
    auto theirs = cacheOfAnotherCopy();
    ASSERT_TRUE(mine && theirs);
    mine->save(bytes("1"), "a");
    theirs->save(bytes("2"), "b");
    mine->save(bytes("3"), "c");
    theirs->save(bytes("4"), "d");
    mine->save(bytes("5"), "b"); // a record the other copy made
    for (auto& line : consoleLines())
        EXPECT_EQ(line.find("Could not synchonize data."), std::string::npos) << line;
    EXPECT_EQ(storedKeys(), (std::vector<std::string> { "a", "b", "c", "d" }));
    EXPECT_EQ(fetched(*theirs, "c"), bytes("3"));
    EXPECT_EQ(fetched(*theirs, "b"), bytes("5"));
    EXPECT_FALSE(mine->managedObjectContext()->hasChanges()) << "nothing left behind in memory";
}

TEST_F(CacheTest, AnUpdateOfARecordAnotherCopyDeletedIsReportedNotLostSilently)
{
    auto mine = DataBaseManagerCacheAPI::create();
    auto theirs = cacheOfAnotherCopy();
    mine->save(bytes("old"), "k");
    // This copy has read the record when the other one deletes it.
    mine->privateMOC()->performAndWait([&] {
        // The fetch, the other copy's deleteAll and the update all run in one block on the private
        // context, so the record is read before it is deleted underneath it.
        auto found = mine->privateMOC()->fetch(CacheAPI::fetchRequest());
        ASSERT_TRUE(found.ok());
        ASSERT_EQ(found.value().size(), 1u);
        theirs->deleteAll();
        m_console.clear();
        std::dynamic_pointer_cast<CacheAPI>(found.value()[0])->setData(bytes("new"));
        mine->sync();
    });
    auto lines = consoleLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Could not synchonize data. Error Domain=NSCocoaErrorDomain Code=133020 \"Could not merge changes.\"", 0), 0u)
        << lines[0];
    EXPECT_TRUE(lines[0].ends_with(", Could not merge changes.")) << lines[0];
    // The failed sync writes nothing, so the other copy's deletion stands.
    EXPECT_TRUE(storedKeys().empty());
    EXPECT_TRUE(mine->managedObjectContext()->hasChanges()) << "the change stays in the context whose save failed";
}

TEST_F(CacheTest, WithoutADatabaseThereIsNoCache)
{
    // With no database on the shared manager, create returns null instead of a cache.
    DataBaseManager::shared()->setDatabase(nullptr);
    EXPECT_EQ(DataBaseManagerCacheAPI::create(), nullptr);
}

} // namespace

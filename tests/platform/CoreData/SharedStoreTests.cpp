// One store file shared by several coordinators (of this process or of
// others), and the files and values a store must refuse.
#include "CoreDataTestSupport.h"

#include "QuillTest.h"

#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace CoreData;
using namespace CoreDataTesting;

namespace {

class CoreDataSharedStoreTest : public QuillTesting::QuillTest {
protected:
    // Each test opens this one file through several coordinators or processes.
    std::filesystem::path storePath() const { return home() / "stores" / "Shared.sqlite"; }
};

// The whole file is read in binary mode, so two snapshots can be compared byte for byte.
std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Returns null unless the fetch succeeds and finds exactly one record, so a duplicate counts as a
// miss.
std::shared_ptr<NSManagedObject> onlyEntry(const std::shared_ptr<NSManagedObjectContext>& context, const std::string& key)
{
    auto found = context->fetch(entriesWithKey(key));
    if (!found.ok() || found.value().size() != 1)
        return nullptr;
    return found.value()[0];
}

TEST_F(CoreDataSharedStoreTest, CoordinatorsTakingTurnsOnOneFileNeverCollide)
{
    // These are two coordinators on the same file, each with its own main-queue context.
    auto first = openContext(storePath());
    auto second = openContext(storePath());
    ASSERT_TRUE(first && second);
    // Each save numbers its rows from what the file holds, not from what the
    // coordinator read when it opened.
    for (int round = 0; round < 3; ++round) {
        for (auto* context : { &first, &second }) {
            auto key = std::string(context == &first ? "first-" : "second-") + std::to_string(round);
            auto entry = insertEntry(*context, key);
            // An object has a temporary ID until it is saved. After the save, rowID is its Z_PK in
            // the file, which the raw query checks against the key.
            EXPECT_TRUE(entry->objectID().isTemporaryID());
            auto saved = (*context)->save();
            ASSERT_TRUE(saved.ok()) << key << ": " << saved.error().description();
            EXPECT_FALSE(entry->objectID().isTemporaryID()) << "the saved record knows its row";
            EXPECT_EQ(rawQuery(storePath(), "SELECT key FROM \"Entry\" WHERE Z_PK = " + std::to_string(entry->objectID().rowID)), key);
        }
    }
    // Three rounds with two contexts each give six rows, with no save overwriting another's row.
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(*) FROM \"Entry\""), "6");
    EXPECT_FALSE(first->hasChanges());
    EXPECT_FALSE(second->hasChanges());
}

// Both processes open the store, then meet at the start of every round and
// save at once, so that each numbers new rows while the other has just added
// some: numbers read when the store was opened (or kept from an earlier save)
// would collide with the other's rows.
TEST_F(CoreDataSharedStoreTest, TwoProcessesSavingAtOnceKeepEveryRecord)
{
    // 25 rounds of 6 saves come to 150 saves per process and 300 rows in all.
    constexpr int Rounds = 25;
    constexpr int SavesPerRound = 6;
    // The temporary context creates the file and its tables before the fork, so neither process
    // races to set up the store.
    ASSERT_TRUE(openContext(storePath())); // the file is set up before the two start
    int channel[2];
    // The Unix socket pair is the meeting channel between the two processes. SOCK_CLOEXEC keeps
    // the descriptors out of any program either one runs.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel), 0);
    // Each side says it is there and waits for the other; false when the other is gone.
    auto meet = [](int fd) {
        char mark = 'm';
        // MSG_NOSIGNAL turns a send to a closed peer into a failed call instead of SIGPIPE. A recv
        // returning 0 at EOF also makes the meeting fail.
        return send(fd, &mark, 1, MSG_NOSIGNAL) == 1 && recv(fd, &mark, 1, 0) == 1;
    };
    auto saveMany = [&](const std::string& prefix, int fd) {
        auto context = openContext(storePath());
        int failures = 0;
        if (!context || !meet(fd))
            return Rounds * SavesPerRound;
        for (int round = 0; round < Rounds; ++round) {
            if (!meet(fd))
                return Rounds * SavesPerRound;
            for (int i = 0; i < SavesPerRound; ++i) {
                insertEntry(context, prefix + std::to_string(round) + "-" + std::to_string(i), i);
                failures += !context->save().ok();
            }
        }
        return failures;
    };
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(channel[0]);
        // The child closes the parent's end and reports through its exit status. _exit skips the
        // normal exit handlers of the copied test process.
        _exit(saveMany("c", channel[1]) == 0 ? 0 : 1);
    }
    // The parent closes the child's end, so its recv sees EOF if the child dies instead of
    // blocking.
    close(channel[1]);
    EXPECT_EQ(saveMany("p", channel[0]), 0) << "saves of this process failed";
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's saves failed";
    constexpr int Records = 2 * Rounds * SavesPerRound;
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(*) FROM \"Entry\""), std::to_string(Records));
    // The count of distinct keys equals the row count, so no save replaced a row the other process
    // wrote.
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(DISTINCT key) FROM \"Entry\""), std::to_string(Records));
    // Every round's rows follow the round before's, and each round holds both
    // processes' rows: in row order the writer changes at least once a round.
    auto writers = rawQuery(storePath(), "SELECT group_concat(substr(key, 1, 1), '') FROM (SELECT key FROM \"Entry\" ORDER BY Z_PK)");
    int changes = 0;
    for (std::size_t i = 1; i < writers.size(); ++i)
        changes += writers[i] != writers[i - 1];
    // This counts adjacent letters that differ. With 25 rounds, at least 25 switches show that the
    // two processes' rows interleave round by round.
    EXPECT_GE(changes, Rounds) << writers;
}

TEST_F(CoreDataSharedStoreTest, AChildAndItsParentKnowANewRecordByItsPermanentRowAfterTheStoreSave)
{
    auto parent = openContext(storePath());
    auto other = openContext(storePath());
    auto child = NSManagedObjectContext::make(NSManagedObjectContextConcurrencyType::privateQueue);
    child->setParentContext(parent);
    std::shared_ptr<NSManagedObject> entry;
    child->performAndWait([&] {
        entry = insertEntry(child, "k", 1);
        // The child save moves the record into the parent only, so it still has no row in the
        // file.
        ASSERT_TRUE(child->save().ok());
    });
    insertEntry(other, "elsewhere");
    // The other coordinator takes row 1 before the parent saves, so the parent must take its row
    // number from the file and get 2.
    ASSERT_TRUE(other->save().ok()); // takes row 1 meanwhile
    ASSERT_TRUE(parent->save().ok());
    EXPECT_EQ(entry->objectID().rowID, 2);
    child->performAndWait([&] {
        // The child still maps the record to the object it inserted, now under its permanent ID.
        EXPECT_EQ(onlyEntry(child, "k"), entry) << "one record is one object in the child";
        entry->setValueForKey(7, "rank");
        ASSERT_TRUE(child->save().ok());
    });
    ASSERT_TRUE(parent->save().ok());
    EXPECT_EQ(rawQuery(storePath(), "SELECT rank FROM \"Entry\" WHERE key = 'k'"), "7");
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(*) FROM \"Entry\""), "2");
}

// A record deleted through one coordinator, then changed through another
// that read it before.
TEST_F(CoreDataSharedStoreTest, ChangingARecordAnotherContextDeletedFailsWithAMergeConflict)
{
    auto reader = openContext(storePath());
    auto deleter = openContext(storePath());
    insertEntry(reader, "k", 1);
    ASSERT_TRUE(reader->save().ok());
    auto stale = onlyEntry(reader, "k");
    ASSERT_TRUE(stale);

    deleter->deleteObject(onlyEntry(deleter, "k"));
    ASSERT_TRUE(deleter->save().ok());
    // A new record must not take the deleted one's row, or the stale change would land on it.
    auto newcomer = insertEntry(deleter, "new", 5);
    ASSERT_TRUE(deleter->save().ok());
    EXPECT_NE(newcomer->objectID().rowID, stale->objectID().rowID);

    stale->setValueForKey(2, "rank");
    auto saved = reader->save();
    // The reader's save of the changed, now-deleted record must fail with a merge error instead of
    // writing anything.
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().domain, "NSCocoaErrorDomain");
    EXPECT_EQ(saved.error().code, NSManagedObjectMergeError);
    EXPECT_EQ(saved.error().localizedDescription(), "Could not merge changes.");
    EXPECT_TRUE(reader->hasChanges()) << "the change stays unsaved";
    // Only the newcomer is left in the file, with its own rank.
    EXPECT_EQ(rawQuery(storePath(), "SELECT group_concat(key || '=' || rank) FROM \"Entry\""), "new=5");
}

TEST_F(CoreDataSharedStoreTest, AStoreOfANewerFormatIsRefusedAndLeftAsItWas)
{
    {
        auto context = openContext(storePath());
        insertEntry(context, "kept");
        ASSERT_TRUE(context->save().ok());
    }
    // Switching to DELETE journal mode leaves all data in the main file for the byte snapshot.
    // user_version 3 marks the file as a newer format.
    rawExec(storePath(), "PRAGMA journal_mode = DELETE; PRAGMA user_version = 3");
    auto before = fileBytes(storePath());
    auto coordinator = NSPersistentStoreCoordinator::make(entryModel());
    auto added = coordinator->addPersistentStore(NSSQLiteStoreType, std::nullopt, storePath(), migrationOptions());
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().code, NSPersistentStoreIncompatibleVersionHashError);
    EXPECT_NE(added.error().localizedDescription().find("newer"), std::string::npos) << added.error().localizedDescription();
    EXPECT_TRUE(coordinator->persistentStores().empty());
    // The refusal must not touch the file in any way: not its format number, its journal mode or
    // its data.
    EXPECT_EQ(fileBytes(storePath()), before) << "not a byte changed (format, journal mode, data)";
    EXPECT_EQ(rawQuery(storePath(), "PRAGMA user_version"), "3");
}

TEST_F(CoreDataSharedStoreTest, AStoreOfTheOlderFormatNumbersOnAfterItsRows)
{
    {
        auto context = openContext(storePath());
        for (const char* key : { "a", "b", "c" })
            insertEntry(context, key);
        ASSERT_TRUE(context->save().ok());
    }
    // The older format: no row count in the file.
    rawExec(storePath(), "DROP TABLE Z_PRIMARYKEY; PRAGMA user_version = 1");
    auto context = openContext(storePath());
    ASSERT_TRUE(context);
    // Opening the file upgrades it to format 2, and the next row number follows the three rows
    // there, so "d" gets Z_PK 4.
    EXPECT_EQ(rawQuery(storePath(), "PRAGMA user_version"), "2");
    auto entry = insertEntry(context, "d");
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(entry->objectID().rowID, 4);
    EXPECT_EQ(rawQuery(storePath(), "SELECT group_concat(key, '') FROM \"Entry\" ORDER BY Z_PK"), "abcd");
}

TEST_F(CoreDataSharedStoreTest, AValueSQLiteRefusesFailsTheSaveOrFetchInsteadOfBecomingNull)
{
    // SQLite's length limit is 4096 while this object lives, so the 5000-byte values below go past
    // it.
    QuillTesting::SQLiteLengthLimit limit(4096);
    {
        auto context = openContext(storePath());
        ASSERT_TRUE(context);
        insertEntry(context, "short");
        ASSERT_TRUE(context->save().ok());
    }
    const std::string tooLong(5000, 'k');
    // This returns a default Error when the save succeeds, so an unexpected success fails the
    // domain and code checks below.
    auto saveError = [](const std::shared_ptr<NSManagedObjectContext>& context) {
        auto saved = context->save();
        return saved.ok() ? Foundation::Error() : saved.error();
    };

    struct Case {
        const char* name;
        std::function<Foundation::Error(const std::shared_ptr<NSManagedObjectContext>&)> attempt;
    } cases[] = {
        { "a new record's bytes",
            [&](auto& context) {
                insertEntry(context, "big")->setValueForKey(Foundation::Data(5000, 1), "data");
                return saveError(context);
            } },
        { "a changed key",
            [&](auto& context) {
                onlyEntry(context, "short")->setValueForKey(tooLong, "key");
                return saveError(context);
            } },
        { "a fetch's key",
            [&](auto& context) {
                auto fetched = context->fetch(entriesWithKey(tooLong));
                return fetched.ok() ? Foundation::Error() : fetched.error();
            } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs on a fresh context on the same file, so one case's pending changes do not
        // reach the next.
        auto error = c.attempt(openContext(storePath()));
        EXPECT_EQ(error.domain, SQLiteErrorDomain);
        // SQLITE_TOOBIG must come back as the error, rather than the save or fetch going ahead
        // with a null.
        EXPECT_EQ(error.code, SQLITE_TOOBIG) << error.description();
    }
    // "short/0" means the one row still has its key, no row has data, and no "big" row was
    // written.
    EXPECT_EQ(rawQuery(storePath(), "SELECT group_concat(key) || '/' || count(data) FROM \"Entry\""), "short/0")
        << "nothing was written in place of the refused values";
}

} // namespace

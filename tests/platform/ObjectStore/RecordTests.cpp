/*
 * Exercises Note records and the live Results over them, on a store that SetUp opens fresh in each
 * test's home directory. Tests cover how a record becomes managed when added, how Results follow
 * later writes, sorting and exact-match filters, deletion and invalidation, write transactions
 * that nest, cancel or fail, and when changes made through other connections become visible.
 * Misuse that the store treats as a programmer error is checked with death tests matched on the
 * message. Changes to managed records happen only inside db->write or between beginWrite and
 * commitWrite/cancelWrite.
 */
#include "QuillTest.h"
#include "TestRecords.h"

#include "Foundation/RunLoop.h"
#include "ObjectStore/Database.h"

#include <sqlite3.h>

#include <functional>
#include <thread>

using namespace ObjectStore;
using namespace ObjectStoreTesting;

namespace {

// Registers Note during static initialization, before SetUp opens any store.
const bool s_noteRegistered = ObjectSchema::registerType<Note>();

class RecordTest : public QuillTesting::QuillTest {
protected:
    // Each test starts with an empty store at the same path under its own home().
    void SetUp() override { db = openStore(home() / "notes.store"); }

    // Adds the note in its own committed write and returns the handle, which is managed from then
    // on.
    std::shared_ptr<Note> added(std::string text, double created)
    {
        auto note = Note::make(std::move(text), created);
        EXPECT_TRUE(db->write([&] { db->add(note); }));
        return note;
    }
    // Reads each record's text in the order the results iterate, so expectations spell out the
    // order.
    std::vector<std::string> texts(const Results<Note>& results)
    {
        std::vector<std::string> out;
        for (auto note : results)
            out.push_back(note->text());
        return out;
    }

    std::shared_ptr<Database> db;
};

TEST_F(RecordTest, NewRecordIsAPlainValueUntilAdded)
{
    // Moving the clock first means the created check shows that create() stamps the record with
    // Date::now() at that moment.
    advance(2.5);
    auto note = Note::create();
    EXPECT_FALSE(note->isManaged());
    EXPECT_EQ(note->created(), Foundation::Date::now());
    note->text = "draft";
    EXPECT_EQ(note->text(), "draft");
    EXPECT_EQ(db->objects<Note>().count(), 0u);
    ASSERT_TRUE(db->write([&] { db->add(note); }));
    EXPECT_TRUE(note->isManaged());
    // The record's database() is the same handle that added it.
    EXPECT_EQ(note->database(), db);
    // Adding it again changes nothing.
    ASSERT_TRUE(db->write([&] { db->add(note); }));
    EXPECT_EQ(db->objects<Note>().count(), 1u);
}

TEST_F(RecordTest, ResultsAreLive)
{
    // byDate is created while empty and never re-queried. Later adds and writes appear in it on
    // their own.
    auto byDate = db->objects<Note>().sorted("created", SortOrder::Descending);
    EXPECT_EQ(byDate.count(), 0u);
    added("b", 2);
    added("a", 1);
    added("c", 3);
    EXPECT_EQ(texts(byDate), (std::vector<std::string> { "c", "b", "a" }));
    EXPECT_EQ(texts(db->objects<Note>().sorted("created", SortOrder::Ascending)), (std::vector<std::string> { "a", "b", "c" }));
    // Without a sort, results keep insertion order: b, a, c.
    EXPECT_EQ(texts(db->objects<Note>()), (std::vector<std::string> { "b", "a", "c" }));

    // A write through an element shows in the same results and in other handles.
    auto newest = byDate[0];
    // In insertion order index 2 is "c", the same record as byDate[0], reached through a different
    // Results.
    auto sameRecord = db->objects<Note>()[2];
    // Setting c's date to 0 moves it from first to last in descending order, and the other handle
    // sees the new value.
    ASSERT_TRUE(db->write([&] { newest->created = Foundation::Date { 0 }; }));
    EXPECT_EQ(texts(byDate), (std::vector<std::string> { "b", "a", "c" }));
    EXPECT_EQ(sameRecord->created().timeIntervalSinceReferenceDate, 0);

    // After the reorder, byDate[1] is "a", so deleting it leaves b and c.
    db->write([&] { db->deleteObject(byDate[1]); }).value();
    EXPECT_EQ(texts(byDate), (std::vector<std::string> { "b", "c" }));
}

// With equal dates, descending order gives the reverse of insertion order rather than keeping it.
TEST_F(RecordTest, EqualSortKeysKeepInsertionOrderInTheSortsDirection)
{
    added("first", 5);
    added("second", 5);
    added("third", 5);
    EXPECT_EQ(texts(db->objects<Note>().sorted("created", SortOrder::Descending)),
        (std::vector<std::string> { "third", "second", "first" }));
    EXPECT_EQ(texts(db->objects<Note>().sorted("created", SortOrder::Ascending)),
        (std::vector<std::string> { "first", "second", "third" }));
}

TEST_F(RecordTest, EqualityIsExactAndFirstIsInNaturalOrder)
{
    // Each of the next near-twins differs in case, a trailing slash or percent-encoding. Only the
    // byte-identical "twin" must match.
    auto older = added("https://example.com/a", 1);
    added("https://Example.com/a", 2);
    added("https://example.com/a/", 3);
    added("https://example.com/%61", 4);
    auto twin = added("https://example.com/a", 0);

    auto matches = db->objects<Note>().where("text", std::string("https://example.com/a"));
    EXPECT_EQ(matches.count(), 2u);
    EXPECT_FALSE(matches.isEmpty());
    // first() returns the earliest-inserted match (created 1), not the one with the lowest date
    // (0).
    ASSERT_TRUE(matches.first());
    EXPECT_EQ(matches.first()->created().timeIntervalSinceReferenceDate, 1);
    // Both the const char* and std::string forms of where() are accepted. On no match, first()
    // returns nullptr.
    EXPECT_TRUE(db->objects<Note>().where("text", "https://example.com/b").isEmpty());
    EXPECT_EQ(db->objects<Note>().where("text", std::string("https://example.com/b")).first(), nullptr);

    db->write([&] { db->deleteObject(older); }).value();
    // matches is live, so the deletion leaves the twin as its only and first element.
    EXPECT_EQ(matches.count(), 1u);
    EXPECT_EQ(matches.first()->created().timeIntervalSinceReferenceDate, 0);
    // Optional properties match absence too.
    EXPECT_EQ(db->objects<Note>().where("label", std::optional<std::string>()).count(), 4u);
}

TEST_F(RecordTest, DeletedRecordsAreInvalidatedEverywhere)
{
    auto note = added("gone", 1);
    // A second handle to the same record, obtained through a query rather than the add.
    auto other = db->objects<Note>()[0];
    db->write([&] { db->deleteObject(note); }).value();
    EXPECT_TRUE(note->isInvalidated());
    EXPECT_TRUE(other->isInvalidated());
    // Reading a deleted record stops the program, and so does deleting it a second time.
    EXPECT_DEATH((void)other->text(), "has been deleted");
    EXPECT_DEATH(db->write([&] { db->deleteObject(other); }).value(), "already been deleted");
}

TEST_F(RecordTest, ChangesOutsideAWriteTransactionStopTheProgram)
{
    auto note = added("stored", 1);
    EXPECT_DEATH(note->text = "changed", "outside a write transaction");
    EXPECT_DEATH(db->add(Note::make("new")), "outside a write transaction");
    EXPECT_DEATH(db->deleteObject(note), "outside a write transaction");
    // The store holds a single record, so index 1 is out of bounds.
    EXPECT_DEATH((void)db->objects<Note>()[1], "out of bounds");
    // Sorting by a property Note does not have stops the program at the call.
    EXPECT_DEATH((void)db->objects<Note>().sorted("nope", SortOrder::Ascending), "does not exist");
    // Death tests run in a child process, so the record in this process still holds its stored
    // text.
    EXPECT_EQ(note->text(), "stored");
}

TEST_F(RecordTest, UseFromAnotherThreadStopsTheProgram)
{
    // A Database handle may only be used on the thread that opened it.
    EXPECT_DEATH(std::thread([&] { (void)db->objects<Note>().count(); }).join(), "other than the one that opened it");
}

TEST_F(RecordTest, CancelledWriteLeavesNothingBehind)
{
    auto kept = added("kept", 1);
    // A manual transaction: changes stay pending until commitWrite or cancelWrite.
    ASSERT_TRUE(db->beginWrite());
    auto dropped = Note::make("dropped", 2);
    db->add(dropped);
    kept->text = "changed";
    // The uncommitted add is already counted inside the transaction.
    EXPECT_EQ(db->objects<Note>().count(), 2u);
    // Cancelling restores kept's text and invalidates the record that was added only in this
    // transaction.
    db->cancelWrite();
    EXPECT_FALSE(db->isInWriteTransaction());
    EXPECT_EQ(db->objects<Note>().count(), 1u);
    EXPECT_EQ(kept->text(), "kept");
    EXPECT_TRUE(dropped->isInvalidated());
}

TEST_F(RecordTest, NestedWritesJoinTheOuterTransaction)
{
    // The inner write() joins the outer transaction rather than committing, so the outer one is
    // still open afterwards.
    ASSERT_TRUE(db->beginWrite());
    db->add(Note::make("outer", 1));
    ASSERT_TRUE(db->write([&] { db->add(Note::make("inner", 2)); }));
    EXPECT_TRUE(db->isInWriteTransaction());
    // The nested cancelWrite drops only "cancelled". The outer commit still keeps "outer" and
    // "inner".
    ASSERT_TRUE(db->beginWrite());
    db->add(Note::make("cancelled", 3));
    db->cancelWrite();
    ASSERT_TRUE(db->commitWrite());
    EXPECT_FALSE(db->isInWriteTransaction());

    // A new connection reads only what reached the file, confirming what the commit wrote.
    auto reopened = openStore(home() / "notes.store");
    EXPECT_EQ(texts(reopened->objects<Note>()), (std::vector<std::string> { "outer", "inner" }));
}

TEST_F(RecordTest, OtherConnectionsWritesShowFromTheNextRunLoopPass)
{
    // On the main thread, a handle keeps one consistent view until the run loop's next pass, even
    // after another connection commits.
    auto mine = db->objects<Note>().sorted("created", SortOrder::Descending);
    auto note = added("mine", 1);
    EXPECT_EQ(mine.count(), 1u);
    auto other = openStore(home() / "notes.store");
    ASSERT_TRUE(other->write([&] { other->add(Note::make("theirs", 2)); }));
    // One consistent view for the rest of this pass...
    EXPECT_EQ(texts(mine), (std::vector<std::string> { "mine" }));
    // ...and the new state from the next one.
    Foundation::RunLoop::main().runPending();
    EXPECT_EQ(texts(mine), (std::vector<std::string> { "theirs", "mine" }));

    auto theirCopy = other->objects<Note>().where("text", std::string("mine")).first();
    ASSERT_TRUE(other->write([&] { theirCopy->label = std::string("labelled elsewhere"); }));
    // refresh() brings in the other connection's change at once, without waiting for the run loop.
    db->refresh();
    EXPECT_EQ(note->label(), "labelled elsewhere");
    ASSERT_TRUE(other->write([&] { other->deleteObject(theirCopy); }));
    // The other connection's delete invalidates this handle's record once the next run-loop pass
    // has run.
    Foundation::RunLoop::main().runPending();
    EXPECT_TRUE(note->isInvalidated());
}

TEST_F(RecordTest, OffTheMainThreadEveryReadSeesOtherConnections)
{
    // Off the main thread there is no run-loop pinning, so each count sees the other connection's
    // latest commit.
    std::thread([&] {
        auto mine = openStore(home() / "notes.store");
        auto other = openStore(home() / "notes.store");
        auto all = mine->objects<Note>();
        EXPECT_EQ(all.count(), 0u);
        ASSERT_TRUE(other->write([&] { other->add(Note::make("theirs", 2)); }));
        EXPECT_EQ(all.count(), 1u);
    }).join();
}

TEST_F(RecordTest, AFailedWriteIsReportedAndRolledBack)
{
    added("before", 1);
    // Another connection holds the write lock longer than the store waits.
    sqlite3* blocker = nullptr;
    sqlite3_open((home() / "notes.store").c_str(), &blocker);
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto result = db->write([&] { db->add(Note::make("blocked", 2)); });
    // The lock is released and the connection closed before the fatal ASSERT, so a failure cannot
    // leave the blocker open.
    sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(blocker);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, long(ErrorCode::WriteFailed));
    // The failed write reports WriteFailed, ends its transaction, and leaves only the earlier
    // record.
    EXPECT_FALSE(db->isInWriteTransaction());
    EXPECT_EQ(texts(db->objects<Note>()), (std::vector<std::string> { "before" }));
}

// A value SQLite refuses (here: longer than the connection stores) fails
// the write or matches nothing; it never goes in, or is looked for, as NULL.
TEST_F(RecordTest, AValueSQLiteRefusesFailsTheWriteAndMatchesNothing)
{
    // The limit object lives for the whole test, and the store is opened after it, so 5000-byte
    // values exceed the 4096-byte limit.
    QuillTesting::SQLiteLengthLimit limit(4096);
    auto limited = openStore(home() / "limited.store");
    ASSERT_TRUE(limited);
    auto kept = Note::make("kept", 1);
    ASSERT_TRUE(limited->write([&] { limited->add(kept); }));
    const std::string tooLong(5000, 'x');

    struct Case {
        const char* name;
        std::function<void()> change;
    } writes[] = {
        { "a new record",
            [&] {
                auto note = Note::make("new", 2);
                note->label = tooLong;
                limited->add(note);
            } },
        { "a changed property", [&] { kept->label = tooLong; } },
    };
    // Each case runs in its own write, and each must fail as a whole, so the kept record's label
    // stays unset.
    for (auto& write : writes) {
        SCOPED_TRACE(write.name);
        auto result = limited->write(write.change);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, long(ErrorCode::WriteFailed));
    }
    // Reading the file directly shows only kept with no label. The fallback '-' stands for NULL.
    EXPECT_EQ(rawQuery(home() / "limited.store", "SELECT group_concat(text || '/' || coalesce(label, '-')) FROM Note"), "kept/-");
    // Looking for the oversized value must find nothing rather than matching kept's absent label.
    auto refused = limited->objects<Note>().where("label", std::optional<std::string>(tooLong));
    EXPECT_EQ(refused.count(), 0u) << "not the records without a label";
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(refused.first(), nullptr);
}

} // namespace

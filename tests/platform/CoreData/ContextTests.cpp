/*
 * These tests exercise managed object contexts and their coordinator over an SQLite store file
 * under the test's home directory. The shared helpers open main-queue contexts, insert Entry
 * records and build key fetches. rawQuery and rawExec read and change the file directly, to check
 * what really reached disk apart from any context's pending state. The tests cover reopening,
 * fetch order with unsaved changes, one object per record, saves from a child through its parent,
 * failed saves, refused files, migration and model parsing.
 */
#include "CoreDataTestSupport.h"

#include "QuillTest.h"

#include <fstream>

using namespace CoreData;
using namespace CoreDataTesting;

namespace {

class CoreDataContextTest : public QuillTesting::QuillTest {
protected:
    std::filesystem::path storePath() const { return home() / "stores" / "Entries.sqlite"; }
};

TEST_F(CoreDataContextTest, SavedRecordsComeBackAfterReopening)
{
    {
        auto context = openContext(storePath());
        ASSERT_TRUE(context);
        EXPECT_FALSE(context->hasChanges());
        auto entry = insertEntry(context, "a", 2);
        entry->setValueForKey(Foundation::Data { 1, 2, 3 }, "data");
        insertEntry(context, "b", 1);
        EXPECT_TRUE(context->hasChanges());
        ASSERT_TRUE(context->save().ok());
        EXPECT_FALSE(context->hasChanges());
    }
    auto context = openContext(storePath());
    auto found = context->fetch(entriesWithKey("a"));
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found.value().size(), 1u);
    EXPECT_EQ(found.value()[0]->valueForKey("data"), Foundation::Value(Foundation::Data { 1, 2, 3 }));
    EXPECT_EQ(found.value()[0]->valueForKey("rank"), Foundation::Value(2));
    EXPECT_TRUE(context->fetch(entriesWithKey("A")).value().empty()) << "keys compare exactly";
    // rawQuery reads the file directly rather than through a context, and the store is expected to
    // run SQLite in write-ahead-log mode.
    EXPECT_EQ(rawQuery(storePath(), "PRAGMA journal_mode"), "wal");
}

TEST_F(CoreDataContextTest, SortDescriptorsAndPendingChangesShapeFetches)
{
    auto context = openContext(storePath());
    insertEntry(context, "c", 3);
    insertEntry(context, "a", 1);
    auto b = insertEntry(context, "b", 2);
    ASSERT_TRUE(context->save().ok());

    NSFetchRequest byRank("Entry");
    // Here false means descending: ranks c=3, b=2 and a=1 come back as c, b, a.
    byRank.sortDescriptors = { { "rank", false } };
    EXPECT_EQ(keysOf(context->fetch(byRank).value()), (std::vector<std::string> { "c", "b", "a" }));
    EXPECT_EQ(keysOf(context->fetch(NSFetchRequest("Entry")).value()), (std::vector<std::string> { "c", "a", "b" }))
        << "no sort: the order records were saved in";

    // Unsaved changes show in this context's fetches: a new record, a changed rank, a deletion.
    insertEntry(context, "d", 0);
    b->setValueForKey(9, "rank");
    auto c = context->fetch(entriesWithKey("c")).value().at(0);
    context->deleteObject(c);
    EXPECT_EQ(keysOf(context->fetch(byRank).value()), (std::vector<std::string> { "b", "a", "d" }));
    EXPECT_TRUE(context->fetch(entriesWithKey("c")).value().empty());

    // A record whose key changes to the one asked for is found by it.
    b->setValueForKey("z", "key");
    // Both the predicate and the pending changes are applied, so the stored key "b" no longer
    // matches once the object's key becomes "z".
    EXPECT_EQ(context->fetch(entriesWithKey("z")).value().size(), 1u);
    EXPECT_TRUE(context->fetch(entriesWithKey("b")).value().empty());
}

// A context keeps one object per record, so every fetch that finds the record returns the very
// shared_ptr that insertEntry created. That holds both before and after the save.
TEST_F(CoreDataContextTest, OneRecordIsOneObjectInAContext)
{
    auto context = openContext(storePath());
    auto inserted = insertEntry(context, "a");
    EXPECT_EQ(context->fetch(entriesWithKey("a")).value().at(0), inserted);
    ASSERT_TRUE(context->save().ok());
    auto first = context->fetch(entriesWithKey("a")).value().at(0);
    auto second = context->fetch(entriesWithKey("a")).value().at(0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, inserted);
    context->insertObject(inserted); // again: nothing happens
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(CoreDataContextTest, ChildSavesReachTheStoreOnlyThroughTheParent)
{
    auto parent = openContext(storePath());
    // A private-queue child with no coordinator of its own takes the parent's coordinator, as the
    // next check shows.
    auto child = NSManagedObjectContext::make(NSManagedObjectContextConcurrencyType::privateQueue);
    child->setParentContext(parent);
    EXPECT_EQ(child->persistentStoreCoordinator(), parent->persistentStoreCoordinator());

    // performAndWait runs the block on the child's queue and blocks until it finishes, so the
    // checks after it see the child's save.
    child->performAndWait([&] {
        insertEntry(child, "from-child", 5);
        ASSERT_TRUE(child->save().ok());
        EXPECT_FALSE(child->hasChanges());
    });
    EXPECT_TRUE(parent->hasChanges());
    EXPECT_EQ(parent->fetch(entriesWithKey("from-child")).value().size(), 1u) << "the parent holds the child's change";
    // A child save only moves its changes into the parent. The file changes only when the parent
    // saves, and rawQuery checks the file apart from both contexts.
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(*) FROM \"Entry\""), "0") << "not in the file before the parent saves";

    ASSERT_TRUE(parent->save().ok());
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(*) FROM \"Entry\""), "1");

    // The same record changed and then deleted through the child, each time saved through both.
    child->performAndWait([&] {
        auto entry = child->fetch(entriesWithKey("from-child")).value().at(0);
        entry->setValueForKey(6, "rank");
        ASSERT_TRUE(child->save().ok());
    });
    ASSERT_TRUE(parent->save().ok());
    EXPECT_EQ(rawQuery(storePath(), "SELECT rank FROM \"Entry\""), "6");
    child->performAndWait([&] {
        child->deleteObject(child->fetch(entriesWithKey("from-child")).value().at(0));
        ASSERT_TRUE(child->save().ok());
    });
    // The child's deletion already shows in the parent's fetches, while the row stays in the file
    // until the parent saves.
    EXPECT_EQ(parent->fetch(NSFetchRequest("Entry")).value().size(), 0u);
    ASSERT_TRUE(parent->save().ok());
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(*) FROM \"Entry\""), "0");
}

// An insert followed by a delete of the same object cancels out. No change is pending, but the
// object still reports itself deleted.
TEST_F(CoreDataContextTest, ARecordInsertedAndDeletedBeforeSavingNeverReachesTheStore)
{
    auto context = openContext(storePath());
    auto entry = insertEntry(context, "gone");
    context->deleteObject(entry);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(entry->isDeleted());
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(rawQuery(storePath(), "SELECT count(*) FROM \"Entry\""), "0");
}

TEST_F(CoreDataContextTest, KeysAreBoundNeverWrittenIntoTheQuery)
{
    auto context = openContext(storePath());
    insertEntry(context, "plain");
    // The key contains quote and SQL text. It must match only itself, so it has to be passed to
    // SQLite as a bound value.
    const std::string hostile = "x' OR '1'='1";
    insertEntry(context, hostile);
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(keysOf(context->fetch(entriesWithKey(hostile)).value()), (std::vector<std::string> { hostile }));
    EXPECT_TRUE(context->fetch(entriesWithKey("\" OR 1=1 --")).value().empty());
}

// This model makes key mandatory, so an Entry created without a key fails validation on save. The
// failed save must leave the insert pending, so setting the key and saving again succeeds.
TEST_F(CoreDataContextTest, AFailedSaveKeepsTheChangesUnsaved)
{
    auto model = NSManagedObjectModel::fromJSON(R"({"format": "quillscope-data-model", "version": 1, "entities": [
        {"name": "Entry", "attributes": [{"name": "key", "type": "String", "optional": false}]}]})");
    ASSERT_TRUE(model);
    auto context = openContext(storePath(), model);
    auto entry = NSManagedObject::make(model->entity("Entry"), context);
    auto saved = context->save();
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().code, NSValidationMissingMandatoryPropertyError);
    EXPECT_TRUE(context->hasChanges());
    entry->setValueForKey("now", "key");
    EXPECT_TRUE(context->save().ok());
    EXPECT_EQ(rawQuery(storePath(), "SELECT key FROM \"Entry\""), "now");
}

TEST_F(CoreDataContextTest, WithoutAStoreFetchesAndSavesFail)
{
    // The coordinator has no persistent store added, so fetches fail with NSCoreDataError and
    // saves fail while the insert stays pending.
    auto coordinator = NSPersistentStoreCoordinator::make(entryModel());
    auto context = NSManagedObjectContext::make(NSManagedObjectContextConcurrencyType::mainQueue);
    context->setPersistentStoreCoordinator(coordinator);
    auto fetched = context->fetch(NSFetchRequest("Entry"));
    ASSERT_FALSE(fetched.ok());
    EXPECT_EQ(fetched.error().code, NSCoreDataError);
    insertEntry(context, "a");
    EXPECT_FALSE(context->save().ok());
    EXPECT_TRUE(context->hasChanges());
}

TEST_F(CoreDataContextTest, ForeignFilesAreRefusedAndLeftAsTheyWere)
{
    std::filesystem::create_directories(storePath().parent_path());
    { std::ofstream(storePath()) << "not a database at all"; }
    auto coordinator = NSPersistentStoreCoordinator::make(entryModel());
    auto added = coordinator->addPersistentStore(NSSQLiteStoreType, std::nullopt, storePath(), migrationOptions());
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().code, NSFileReadCorruptFileError);
    std::ifstream file(storePath());
    std::string contents((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(contents, "not a database at all");
    // The refusal leaves the file byte for byte as it was and registers no store.
    EXPECT_TRUE(coordinator->persistentStores().empty());

    // An SQLite file of another program is not a store either.
    auto other = home() / "other.sqlite";
    // This is a valid SQLite file that holds only an unrelated table, and it is refused with the
    // same error as plain text.
    rawExec(other, "CREATE TABLE t (x)");
    auto second = NSPersistentStoreCoordinator::make(entryModel());
    EXPECT_EQ(second->addPersistentStore(NSSQLiteStoreType, std::nullopt, other, migrationOptions()).error().code, NSFileReadCorruptFileError);
}

TEST_F(CoreDataContextTest, ANewAttributeMigratesOnlyWhenTheOptionsAskForIt)
{
    // The older model has only key, so the store it writes lacks the data and rank columns that
    // entryModel declares.
    auto older = NSManagedObjectModel::fromJSON(R"({"format": "quillscope-data-model", "version": 1, "entities": [
        {"name": "Entry", "attributes": [{"name": "key", "type": "String"}]}]})");
    {
        auto context = openContext(storePath(), older);
        NSManagedObject::make(older->entity("Entry"), context)->setValueForKey("kept", "key");
        ASSERT_TRUE(context->save().ok());
    }
    auto strict = NSPersistentStoreCoordinator::make(entryModel());
    // With empty options, opening the store under the newer model is refused instead of upgraded.
    auto refused = strict->addPersistentStore(NSSQLiteStoreType, std::nullopt, storePath(), {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, NSPersistentStoreIncompatibleVersionHashError);

    auto context = openContext(storePath()); // with the migration options
    ASSERT_TRUE(context);
    auto found = context->fetch(entriesWithKey("kept")).value();
    ASSERT_EQ(found.size(), 1u);
    // After the automatic migration the kept record is read back, and its new rank attribute is
    // null.
    EXPECT_TRUE(found[0]->valueForKey("rank").isNull());
}

TEST(NSManagedObjectModel, LoadsOnlyWellFormedModels)
{
    EXPECT_TRUE(NSManagedObjectModel::fromJSON(EntryModel));
    // The rejected inputs are: empty text, an object with no format, a foreign format, an
    // attribute of type Date, a duplicated attribute name, an entity name containing "; DROP", and
    // optional given as a string instead of a boolean.
    const char* bad[] = {
        "",
        "{}",
        R"({"format": "other", "entities": []})",
        R"({"format": "quillscope-data-model", "entities": [{"name": "E", "attributes": [{"name": "a", "type": "Date"}]}]})",
        R"({"format": "quillscope-data-model", "entities": [{"name": "E", "attributes": [{"name": "a", "type": "String"}, {"name": "a", "type": "String"}]}]})",
        R"({"format": "quillscope-data-model", "entities": [{"name": "E; DROP", "attributes": []}]})",
        R"({"format": "quillscope-data-model", "entities": [{"name": "E", "attributes": [{"name": "a", "type": "String", "optional": "yes"}]}]})",
    };
    for (auto* text : bad)
        EXPECT_FALSE(NSManagedObjectModel::fromJSON(text)) << text;
    auto model = NSManagedObjectModel::fromJSON(EntryModel);
    // No class name is given in EntryModel, so the entity reports NSManagedObject. The attribute's
    // "indexed": true carries over as isIndexed.
    EXPECT_EQ(model->entity("Entry")->managedObjectClassName, "NSManagedObject");
    EXPECT_TRUE(model->entity("Entry")->attribute("key")->isIndexed);
    EXPECT_FALSE(model->entity("Missing"));
}

} // namespace

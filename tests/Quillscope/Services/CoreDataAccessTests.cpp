/*
 * Tests the database stack that names a store, loads its model, and builds a persistent container
 * plus a separate coordinator with its own main-queue context. Members are built on first access,
 * and store files are placed by group name and temporary flag. Failures to open a store are logged
 * to the system log or the console and leave the member in place, while a missing model name or
 * resource stops the process. DataBaseManager hands out one shared stack.
 */
#include "Services/CoreDataAccess.h"
#include "Services/DataBaseManager.h"

#include "Foundation/Paths.h"

#include "QuillTest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

using namespace Quillscope;
using namespace CoreData;

namespace {

// The coordinator route reports to the system log and the container route to the console, so tests
// check the two sinks apart.
class CoreDataAccessTest : public QuillTesting::QuillTest {
protected:
    std::vector<std::string> systemLogLines() const { return m_console.systemLogLines(); }

    // Inserts a CacheAPI record with its key set but never saves it; the caller decides when to
    // save.
    static std::shared_ptr<NSManagedObject> insertRecord(const std::shared_ptr<NSManagedObjectContext>& context, const std::string& key)
    {
        auto record = NSManagedObject::make(NSEntityDescription::entityForName("CacheAPI", *context), context);
        record->setValueForKey(key, "key");
        return record;
    }
    static std::size_t recordCount(const std::shared_ptr<NSManagedObjectContext>& context)
    {
        return context->fetch(NSFetchRequest("CacheAPI")).value().size();
    }
};

// create only records names: no file exists until the container or coordinator is first asked for.
// The container then opens its file in the data directory and the coordinator opens its own in the
// documents directory.
TEST_F(CoreDataAccessTest, ANamedStackReadsItsModelAndNamesItsStores)
{
    auto stack = CoreDataAccess::create("PocketSparkAPI", false);
    EXPECT_EQ(stack->databaseName(), "PocketSparkAPI");
    EXPECT_EQ(stack->databaseNameSqlite(), "PocketSparkAPI.sqlite");
    EXPECT_FALSE(stack->groupName());
    EXPECT_EQ(stack->databaseOptions().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(Foundation::Paths::dataDirectory() / "PocketSparkAPI.sqlite")) << "nothing opened yet";

    ASSERT_TRUE(stack->managedObjectModel()->entity("CacheAPI"));
    EXPECT_EQ(stack->persistentContainer()->name(), "PocketSparkAPI");
    EXPECT_EQ(stack->persistentContainer()->managedObjectModel(), stack->managedObjectModel());
    EXPECT_EQ(stack->persistentStoreCoordinator()->managedObjectModel(), stack->managedObjectModel());
    EXPECT_TRUE(std::filesystem::exists(Foundation::Paths::dataDirectory() / "PocketSparkAPI.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(Foundation::Paths::documentsDirectory() / "PocketSparkAPI.sqlite"));
    EXPECT_EQ(stack->managedObjectContext()->concurrencyType(), NSManagedObjectContextConcurrencyType::mainQueue);
    EXPECT_TRUE(systemLogLines().empty());
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(CoreDataAccessTest, TheCoordinatorsStoreFollowsTheLocationRules)
{
    struct Case {
        std::optional<std::string> group;
        bool temporary;
        std::filesystem::path directory;
    };
    // The temporary flag overrides the group, the group alone gives AppGroups/<group> under the
    // data directory, and no group and no flag gives the documents directory.
    const Case cases[] = {
        { "group.quillscope", true, Foundation::Paths::temporaryDirectory() },
        { "group.quillscope", false, Foundation::Paths::dataDirectory() / "AppGroups" / "group.quillscope" },
        { std::nullopt, false, Foundation::Paths::documentsDirectory() },
        { std::nullopt, true, Foundation::Paths::temporaryDirectory() },
    };
    int index = 0;
    for (auto& c : cases) {
        auto stack = CoreDataAccess::create();
        std::string name = "Locations" + std::to_string(index++);
        stack->configure(name, c.group, c.temporary);
        // The model resource is the app's; only the file names differ here.
        stack->setManagedObjectModel(CoreDataAccess::create("PocketSparkAPI", false)->managedObjectModel());
        auto stores = stack->persistentStoreCoordinator()->persistentStores();
        ASSERT_EQ(stores.size(), 1u) << name;
        EXPECT_EQ(stores[0]->url(), c.directory / (name + ".sqlite"));
    }
    EXPECT_TRUE(systemLogLines().empty());
}

// The container and the coordinator open different files, so a save through one is never seen by
// the other. Each context counts only its own record.
TEST_F(CoreDataAccessTest, TheTwoRoutesOpenDifferentFiles)
{
    auto stack = CoreDataAccess::create("PocketSparkAPI", false);
    auto viewContext = stack->persistentContainer()->viewContext();
    auto ownContext = stack->managedObjectContext();
    insertRecord(viewContext, "through the container");
    ASSERT_TRUE(viewContext->save().ok());
    EXPECT_EQ(recordCount(ownContext), 0u);

    insertRecord(ownContext, "through the coordinator");
    stack->saveContext();
    EXPECT_FALSE(ownContext->hasChanges());
    EXPECT_EQ(recordCount(ownContext), 1u);
    EXPECT_EQ(recordCount(viewContext), 1u);
}

// The shared manager starts with logging off and a PocketSparkAPI database, and saveContext with
// no changes logs nothing.
TEST_F(CoreDataAccessTest, SaveContextWithoutChangesDoesNothing)
{
    auto manager = DataBaseManager::shared();
    ASSERT_TRUE(manager->database());
    EXPECT_FALSE(manager->isLogEnabled());
    EXPECT_EQ(manager->database()->databaseName(), "PocketSparkAPI");
    EXPECT_EQ(DataBaseManager::shared(), manager);
    manager->saveContext();
    EXPECT_TRUE(systemLogLines().empty());
    EXPECT_TRUE(consoleLines().empty());
}

// A damaged documents file leaves the coordinator with no stores and logs one line wrapping the
// file error 259. Asking again returns the same coordinator without retrying. A later save through
// its context fails with its own error, is logged, and keeps the unsaved changes.
TEST_F(CoreDataAccessTest, AStoreThatCannotBeOpenedIsLoggedOnceAndTheCoordinatorStays)
{
    std::ofstream(Foundation::Paths::documentsDirectory() / "PocketSparkAPI.sqlite") << "damaged";
    auto stack = CoreDataAccess::create("PocketSparkAPI", false);
    auto coordinator = stack->persistentStoreCoordinator();
    ASSERT_TRUE(coordinator);
    EXPECT_TRUE(coordinator->persistentStores().empty());
    EXPECT_EQ(stack->persistentStoreCoordinator(), coordinator);
    auto lines = systemLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("## CoreData ERROR - Unresolved error Error Domain=YOUR_ERROR_DOMAIN Code=9999 "
                                     "\"Failed to initialize the application's saved data\"")) << lines[0];
    EXPECT_NE(lines[0].find("NSUnderlyingError=Error Domain=NSCocoaErrorDomain Code=259"), std::string::npos) << lines[0];

    // Later saves through its context fail on their own terms, logged the same way.
    insertRecord(stack->managedObjectContext(), "k");
    stack->saveContext();
    lines = systemLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with("## CoreData ERROR - Unresolved error Error Domain=NSCocoaErrorDomain Code=134060")) << lines[1];
    EXPECT_TRUE(stack->managedObjectContext()->hasChanges());
}

// A failed container load is printed to the console, not the system log, and the container is
// still returned.
TEST_F(CoreDataAccessTest, AContainerStoreThatCannotLoadIsPrintedAndTheContainerStays)
{
    std::ofstream(Foundation::Paths::dataDirectory() / "PocketSparkAPI.sqlite") << "damaged";
    auto stack = CoreDataAccess::create("PocketSparkAPI", false);
    auto container = stack->persistentContainer();
    ASSERT_TRUE(container);
    auto lines = consoleLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("## CoreData ERROR - Unresolved error Error Domain=NSCocoaErrorDomain Code=259 ")) << lines[0];
}

// configure changes the names and flags, but the coordinator built earlier keeps its temporary
// store under the old name.
TEST_F(CoreDataAccessTest, ConfiguringAfterAMemberIsBuiltKeepsThatMember)
{
    auto stack = CoreDataAccess::create("PocketSparkAPI", true);
    auto coordinator = stack->persistentStoreCoordinator();
    stack->configure("Other", "group.other", false);
    EXPECT_EQ(stack->databaseName(), "Other");
    EXPECT_EQ(stack->databaseNameSqlite(), "Other.sqlite");
    EXPECT_EQ(stack->groupName(), "group.other");
    EXPECT_FALSE(stack->useTempDirectory());
    EXPECT_EQ(stack->persistentStoreCoordinator(), coordinator);
    EXPECT_EQ(coordinator->persistentStores().at(0)->url(), Foundation::Paths::temporaryDirectory() / "PocketSparkAPI.sqlite");
}

// A user's own launch: no QUILLSCOPE_HOME, and a temporary folder every user may write to.
TEST_F(CoreDataAccessTest, AStoreInTheTemporaryDirectoryIsInAFolderOnlyThisUserCanEnter)
{
    // Made world-writable with the sticky bit, as a shared temporary directory is, with HOME and
    // TMPDIR pointed at the test home.
    auto shared = home() / "shared-tmp";
    std::filesystem::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    ::setenv("HOME", (home() / "user").c_str(), 1);
    ::unsetenv("QUILLSCOPE_HOME");
    ::setenv("TMPDIR", shared.c_str(), 1);
    auto coordinator = CoreDataAccess::create("PocketSparkAPI", true)->persistentStoreCoordinator();
    ASSERT_EQ(coordinator->persistentStores().size(), 1u);
    auto folder = coordinator->persistentStores()[0]->url().parent_path();
    EXPECT_NE(folder, shared);
    EXPECT_EQ(folder.parent_path(), shared);
    struct stat status {};
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
    // The store's folder sits directly inside the shared directory, is owned by the effective user
    // and has mode 0700.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(CoreDataAccessTest, AGroupThatCannotNameAFolderFailsTheStoreNotTheApp)
{
    auto stack = CoreDataAccess::create();
    // A group that would climb out of the data directory adds no store, creates no folder outside,
    // and logs one line without stopping the app.
    stack->configure("PocketSparkAPI", "../escape", false);
    EXPECT_TRUE(stack->persistentStoreCoordinator()->persistentStores().empty());
    EXPECT_FALSE(std::filesystem::exists(Foundation::Paths::dataDirectory() / "escape"));
    ASSERT_EQ(systemLogLines().size(), 1u);
}

// Asking for the model with no name dies with a message naming the database name. Asking with a
// name whose model resource is missing dies naming NoSuchModel.momd.
TEST(CoreDataAccessDeathTest, AStackWithoutANameStopsWhenItNeedsTheModel)
{
    EXPECT_DEATH(CoreDataAccess::create()->managedObjectModel(), "database name");
    EXPECT_DEATH(CoreDataAccess::create("NoSuchModel", false)->managedObjectModel(), "NoSuchModel.momd is missing");
}

} // namespace

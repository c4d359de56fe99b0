/*
 * Implements the lazily built Core Data stack. Each getter takes the recursive lock, returns the
 * cached member if there is one, and otherwise builds it from the others. The model comes from the
 * bundle first, and then either the container is built, or the coordinator with its store file and
 * the main-queue context on top of it. configure only records names and flags, so it must run
 * before the first getter, and anything built earlier keeps the old settings. Store failures are
 * logged rather than returned, and the object that was built is cached anyway.
 */
#include "Services/CoreDataAccess.h"

#include "Foundation/Bundle.h"
#include "Foundation/Check.h"
#include "Foundation/Console.h"
#include "Foundation/Paths.h"

namespace Quillscope {

namespace {

constexpr const char* LogPrefix = "## CoreData ERROR - ";

std::string unresolvedErrorLine(const Foundation::Error& error)
{
    return std::string(LogPrefix) + "Unresolved error " + error.description() + ", " + error.userInfoDescription();
}

} // namespace

std::shared_ptr<CoreDataAccess> CoreDataAccess::create()
{
    return std::shared_ptr<CoreDataAccess>(new CoreDataAccess);
}

// No group is given here, so the coordinator's store goes to the temporary or the documents
// directory.
std::shared_ptr<CoreDataAccess> CoreDataAccess::create(std::string databaseName, bool useTempDirectory)
{
    auto stack = create();
    stack->configure(std::move(databaseName), std::nullopt, useTempDirectory);
    return stack;
}

// Stores open with automatic migration and an inferred mapping, unless setDatabaseOptions replaces
// this dictionary before the coordinator is built.
CoreDataAccess::CoreDataAccess()
    : m_databaseOptions {
        { CoreData::NSMigratePersistentStoresAutomaticallyOption, true },
        { CoreData::NSInferMappingModelAutomaticallyOption, true },
    }
{
}

// Each generated pair copies the member out, or moves the new value in, under the lock. Setting
// databaseName this way does not update databaseNameSqlite, unlike configure.
#define QS_LOCKED_ACCESSORS(Type, getter, setter, member) \
    Type CoreDataAccess::getter() const                   \
    {                                                     \
        std::lock_guard guard(m_lock);                    \
        return member;                                    \
    }                                                     \
    void CoreDataAccess::setter(Type value)               \
    {                                                     \
        std::lock_guard guard(m_lock);                    \
        member = std::move(value);                        \
    }

QS_LOCKED_ACCESSORS(std::optional<std::string>, databaseName, setDatabaseName, m_databaseName)
QS_LOCKED_ACCESSORS(std::optional<std::string>, groupName, setGroupName, m_groupName)
QS_LOCKED_ACCESSORS(std::optional<std::string>, databaseNameSqlite, setDatabaseNameSqlite, m_databaseNameSqlite)
QS_LOCKED_ACCESSORS(bool, useTempDirectory, setUseTempDirectory, m_useTempDirectory)
QS_LOCKED_ACCESSORS(Foundation::Value::Dictionary, databaseOptions, setDatabaseOptions, m_databaseOptions)
#undef QS_LOCKED_ACCESSORS

void CoreDataAccess::configure(std::string databaseName, std::optional<std::string> groupName, bool useTempDirectory)
{
    std::lock_guard guard(m_lock);
    // Must come before the move on the next line. For example, "Notes" gives "Notes.sqlite".
    m_databaseNameSqlite = databaseName + ".sqlite";
    m_databaseName = std::move(databaseName);
    m_useTempDirectory = useTempDirectory;
    m_groupName = std::move(groupName);
}

std::shared_ptr<const CoreData::NSManagedObjectModel> CoreDataAccess::managedObjectModel()
{
    std::lock_guard guard(m_lock);
    if (m_managedObjectModel)
        return m_managedObjectModel;
    // Without a name there is no model to load, and both routes need one, so this stops the
    // process.
    if (!m_databaseName) {
        Foundation::systemLog(std::string(LogPrefix) + "You forgot setting up the database name");
        Foundation::fatalError(std::string(LogPrefix) + "A Core Data stack was used before it was given a database name");
    }
    auto& bundle = Foundation::Bundle::main();
    // Looks up "<name>.momd" in the main bundle; a missing resource and an unreadable model end
    // the same way.
    auto url = bundle.path(*m_databaseName, "momd");
    if (url)
        m_managedObjectModel = CoreData::NSManagedObjectModel::make(*url);
    if (!m_managedObjectModel) {
        Foundation::fatalError(std::string(LogPrefix) + "The data model " + *m_databaseName + ".momd is missing or damaged in "
            + bundle.resourcePath().string());
    }
    return m_managedObjectModel;
}

void CoreDataAccess::setManagedObjectModel(std::shared_ptr<const CoreData::NSManagedObjectModel> model)
{
    std::lock_guard guard(m_lock);
    m_managedObjectModel = std::move(model);
}

std::shared_ptr<CoreData::NSPersistentContainer> CoreDataAccess::persistentContainer()
{
    // The lock is recursive because managedObjectModel below takes it again on this thread.
    std::lock_guard guard(m_lock);
    if (m_persistentContainer)
        return m_persistentContainer;
    auto model = managedObjectModel();
    // The name is present here, since managedObjectModel stops the process without one.
    m_persistentContainer = CoreData::NSPersistentContainer::make(*m_databaseName, model);
    // A store that fails to load is only printed; the container is cached and returned all the
    // same.
    m_persistentContainer->loadPersistentStores([](const CoreData::NSPersistentStoreDescription&, const std::optional<Foundation::Error>& error) {
        if (error)
            Foundation::print(unresolvedErrorLine(*error));
    });
    return m_persistentContainer;
}

void CoreDataAccess::setPersistentContainer(std::shared_ptr<CoreData::NSPersistentContainer> container)
{
    std::lock_guard guard(m_lock);
    m_persistentContainer = std::move(container);
}

std::filesystem::path CoreDataAccess::applicationDocumentsDirectory()
{
    std::lock_guard guard(m_lock);
    if (!m_applicationDocumentsDirectory)
        m_applicationDocumentsDirectory = Foundation::Paths::documentsDirectory();
    return *m_applicationDocumentsDirectory;
}

void CoreDataAccess::setApplicationDocumentsDirectory(std::filesystem::path directory)
{
    std::lock_guard guard(m_lock);
    m_applicationDocumentsDirectory = std::move(directory);
}

std::shared_ptr<CoreData::NSPersistentStoreCoordinator> CoreDataAccess::persistentStoreCoordinator()
{
    std::lock_guard guard(m_lock);
    if (m_persistentStoreCoordinator)
        return m_persistentStoreCoordinator;
    auto coordinator = CoreData::NSPersistentStoreCoordinator::make(managedObjectModel());
    // Without a derived file name the store file is just ".sqlite"; setDatabaseName alone leaves
    // it that way.
    std::string fileName = m_databaseNameSqlite.value_or(".sqlite");
    std::optional<std::filesystem::path> url = applicationDocumentsDirectory() / fileName;
    std::optional<Foundation::Error> failure;
    // A group folder replaces the documents folder. If that container cannot be found, no store is
    // added and the failure is logged below.
    if (m_groupName) {
        url = Foundation::Paths::appGroupContainer(*m_groupName);
        if (url)
            url = *url / fileName;
        else
            failure = Foundation::Error::make("NSCocoaErrorDomain", 4, "The app group container for “" + *m_groupName + "” could not be found.");
    }
    // The temporary directory wins over both and clears any failed group lookup, so a missing
    // group still opens the temporary file when useTempDirectory is set.
    if (m_useTempDirectory) {
        url = Foundation::Paths::temporaryDirectory() / fileName;
        failure.reset();
    }
    if (!failure) {
        auto added = coordinator->addPersistentStore(CoreData::NSSQLiteStoreType, std::nullopt, *url, m_databaseOptions);
        if (!added)
            failure = added.error();
    }
    // The failure is wrapped in a descriptive error only for the log; the coordinator is still
    // cached, possibly with no store.
    if (failure) {
        Foundation::Error wrapped { "YOUR_ERROR_DOMAIN", 9999, {} };
        wrapped.userInfo["NSLocalizedDescription"] = "Failed to initialize the application's saved data";
        wrapped.userInfo["NSLocalizedFailureReason"] = "There was an error creating or loading the application's saved data.";
        wrapped.userInfo["NSUnderlyingError"] = failure->description();
        Foundation::systemLog(unresolvedErrorLine(wrapped));
    }
    m_persistentStoreCoordinator = coordinator;
    return m_persistentStoreCoordinator;
}

void CoreDataAccess::setPersistentStoreCoordinator(std::shared_ptr<CoreData::NSPersistentStoreCoordinator> coordinator)
{
    std::lock_guard guard(m_lock);
    m_persistentStoreCoordinator = std::move(coordinator);
}

std::shared_ptr<CoreData::NSManagedObjectContext> CoreDataAccess::managedObjectContext()
{
    std::lock_guard guard(m_lock);
    if (m_managedObjectContext)
        return m_managedObjectContext;
    // The context runs on the main queue, so it must be used from the main thread.
    auto context = CoreData::NSManagedObjectContext::make(CoreData::NSManagedObjectContextConcurrencyType::mainQueue);
    context->setPersistentStoreCoordinator(persistentStoreCoordinator());
    m_managedObjectContext = context;
    return m_managedObjectContext;
}

void CoreDataAccess::setManagedObjectContext(std::shared_ptr<CoreData::NSManagedObjectContext> context)
{
    std::lock_guard guard(m_lock);
    m_managedObjectContext = std::move(context);
}

void CoreDataAccess::saveContext()
{
    // The first save builds the whole coordinator route if nothing has been built yet.
    auto context = managedObjectContext();
    if (!context->hasChanges())
        return;
    // Nothing is rolled back on failure, so the next call tries to save the same changes again.
    if (auto saved = context->save(); !saved)
        Foundation::systemLog(unresolvedErrorLine(saved.error()));
}

} // namespace Quillscope

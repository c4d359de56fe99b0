/*
 * Checks each request from contexts and passes it to the single store, holding m_lock around every
 * use of m_store and of the temporary counter. addPersistentStore refuses other types and
 * configurations before locking, then opens the store under the lock, so two concurrent calls
 * cannot both install one. A failed open leaves the coordinator without a store, and the call can
 * be repeated. fetchRows and saveChanges hold the lock for the whole store call, so only one
 * operation runs on the store's connection at a time.
 */
#include "CoreData/NSPersistentStoreCoordinator.h"

#include "CoreData/CoreDataErrors.h"
#include "Foundation/Check.h"

namespace CoreData {

std::shared_ptr<NSPersistentStoreCoordinator> NSPersistentStoreCoordinator::make(std::shared_ptr<const NSManagedObjectModel> model)
{
    QS_CHECK(model, "NSPersistentStoreCoordinator made without a model");
    return std::shared_ptr<NSPersistentStoreCoordinator>(new NSPersistentStoreCoordinator(std::move(model)));
}

Foundation::Result<std::shared_ptr<NSPersistentStore>> NSPersistentStoreCoordinator::addPersistentStore(const std::string& type,
    const std::optional<std::string>& configuration, const std::filesystem::path& url, const Foundation::Value::Dictionary& options)
{
    if (type != NSSQLiteStoreType || configuration) {
        return Foundation::Error::make("NSCocoaErrorDomain", NSPersistentStoreInvalidTypeError,
            "The store type “" + type + "” is not available on this system (only SQLite stores without configurations).");
    }
    std::lock_guard guard(m_lock);
    if (m_store) {
        return Foundation::Error::make("NSCocoaErrorDomain", NSPersistentStoreInvalidTypeError,
            "This coordinator already has a store; this system keeps one store per coordinator.");
    }
    auto store = NSPersistentStore::openSQLite(m_model, url, options);
    if (store)
        m_store = store.value();
    return store;
}

std::vector<std::shared_ptr<NSPersistentStore>> NSPersistentStoreCoordinator::persistentStores() const
{
    std::lock_guard guard(m_lock);
    if (!m_store)
        return {};
    return { m_store };
}

Foundation::Result<std::vector<StoredRow>> NSPersistentStoreCoordinator::fetchRows(const NSEntityDescription& entity, const NSFetchRequest& request)
{
    std::lock_guard guard(m_lock);
    if (!m_store)
        return noStoreError();
    return m_store->fetch(entity, request);
}

Foundation::Result<PermanentIDs> NSPersistentStoreCoordinator::saveChanges(const ChangeSet& changes)
{
    std::lock_guard guard(m_lock);
    if (!m_store)
        return noStoreError();
    return m_store->save(changes);
}

NSManagedObjectID NSPersistentStoreCoordinator::temporaryObjectID(const NSEntityDescription& entity)
{
    std::lock_guard guard(m_lock);
    // The first call gives the minimum plus 1 and the next the minimum plus 2, so temporary
    // numbers never meet the store's numbers, which start at 1.
    return { entity.name, ++m_lastTemporaryRowID };
}

} // namespace CoreData

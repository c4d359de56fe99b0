// NSPersistentStoreCoordinator: the one path from contexts to a store file.
//
// It holds the model and (at most) one store, and serialises all work on the
// store with a lock of its own, so contexts on any thread may use it at once.
// It hands out the temporary identities of new records (the store gives the
// permanent ones when it saves them). A coordinator without a store fails
// every fetch and save with an error.
#pragma once

#include "CoreData/NSPersistentStore.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace CoreData {

class NSPersistentStoreCoordinator {
public:
    // initWithManagedObjectModel:
    static std::shared_ptr<NSPersistentStoreCoordinator> make(std::shared_ptr<const NSManagedObjectModel>);

    const std::shared_ptr<const NSManagedObjectModel>& managedObjectModel() const { return m_model; }

    // addPersistentStoreWithType:configuration:URL:options:error: only the
    // SQLite type, no configuration, one store per coordinator. The file and
    // its folder are made when missing.
    Foundation::Result<std::shared_ptr<NSPersistentStore>> addPersistentStore(const std::string& type,
        const std::optional<std::string>& configuration, const std::filesystem::path& url,
        const Foundation::Value::Dictionary& options);
    std::vector<std::shared_ptr<NSPersistentStore>> persistentStores() const;

    // For contexts.
    Foundation::Result<std::vector<StoredRow>> fetchRows(const NSEntityDescription&, const NSFetchRequest&);
    // The permanent identities the store gave the new records.
    Foundation::Result<PermanentIDs> saveChanges(const ChangeSet&);
    NSManagedObjectID temporaryObjectID(const NSEntityDescription&);

private:
    explicit NSPersistentStoreCoordinator(std::shared_ptr<const NSManagedObjectModel> model) : m_model(std::move(model)) { }

    const std::shared_ptr<const NSManagedObjectModel> m_model;
    mutable std::mutex m_lock;
    std::shared_ptr<NSPersistentStore> m_store;
    // Temporary rows count up from the lowest number, so that they stay
    // negative and sort in the order the records were inserted.
    std::int64_t m_lastTemporaryRowID { std::numeric_limits<std::int64_t>::min() };
};

} // namespace CoreData

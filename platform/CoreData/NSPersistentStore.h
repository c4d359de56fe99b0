// NSPersistentStore: one SQLite store file of a coordinator.
//
// Each entity is one table (its rows keyed by "Z_PK"), each attribute one
// column; indexed attributes get an index. PRAGMA application_id marks the
// file as a Core Data store of this system. The file runs in WAL mode with
// full synchronisation: a save whose transaction committed survives a crash
// or a power cut, and a save that failed leaves the file as it was.
//
// Opening a file that is not such a store, or whose tables lack attributes of
// the model, is refused and leaves the file untouched, unless the options ask
// for automatic migration with an inferred mapping model: then missing tables
// and columns are added (existing data stays).
//
// Thread: used only by its coordinator, under the coordinator's lock.
#pragma once

#include "CoreData/NSFetchRequest.h"
#include "CoreData/NSManagedObjectModel.h"
#include "CoreData/StoredRow.h"
#include "Foundation/Error.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SQLite {
class Connection;
}

namespace CoreData {

inline constexpr const char* NSSQLiteStoreType = "SQLite";
inline constexpr const char* NSMigratePersistentStoresAutomaticallyOption = "NSMigratePersistentStoresAutomaticallyOption";
inline constexpr const char* NSInferMappingModelAutomaticallyOption = "NSInferMappingModelAutomaticallyOption";

struct ChangeSet {
    std::vector<StoredRow> inserted;
    std::vector<StoredRow> updated;
    std::vector<NSManagedObjectID> deleted;
};

class NSPersistentStore {
public:
    static Foundation::Result<std::shared_ptr<NSPersistentStore>> openSQLite(std::shared_ptr<const NSManagedObjectModel>,
        const std::filesystem::path& url, const Foundation::Value::Dictionary& options);
    ~NSPersistentStore();

    const std::string& type() const { return m_type; }
    const std::filesystem::path& url() const { return m_url; }
    const Foundation::Value::Dictionary& options() const { return m_options; }

    Foundation::Result<std::vector<StoredRow>> fetch(const NSEntityDescription&, const NSFetchRequest&);
    // Writes all of it in one transaction, or nothing.
    Foundation::VoidResult save(const ChangeSet&);
    // A row number no record of the entity has or will be given by this store.
    std::int64_t reserveRowID(const NSEntityDescription&);

private:
    NSPersistentStore() = default;
    Foundation::VoidResult prepareTables(bool fresh, bool migrate);
    Foundation::Error failure(const std::string& action) const;

    std::string m_type { NSSQLiteStoreType };
    std::filesystem::path m_url;
    Foundation::Value::Dictionary m_options;
    std::shared_ptr<const NSManagedObjectModel> m_model;
    std::unique_ptr<SQLite::Connection> m_connection;
    std::map<std::string, std::int64_t> m_lastRowID;
};

} // namespace CoreData

// NSPersistentStore: one SQLite store file of a coordinator.
//
// Each entity is one table (its rows keyed by "Z_PK"), each attribute one
// column; indexed attributes get an index. The table "Z_PRIMARYKEY" keeps,
// per entity, the highest row number ever given (Z_MAX): a save numbers its
// new rows from it inside its own write transaction, so stores of several
// coordinators or processes on one file never give one number twice, and a
// number is never given again after its record is deleted. PRAGMA
// application_id marks the file as a Core Data store of this system and
// PRAGMA user_version holds its format. The file runs in WAL mode with full
// synchronisation: a save whose transaction committed survives a crash or a
// power cut, and a save that failed leaves the file as it was.
//
// Opening a file that is not such a store, one of a newer format, or one
// whose tables lack attributes of the model, is refused and leaves the file
// untouched, unless (for the attributes) the options ask for automatic
// migration with an inferred mapping model: then missing tables and columns
// are added (existing data stays). A file of the older format (no
// Z_PRIMARYKEY) is brought up to this one when it is opened.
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
    // Writes all of it in one transaction, or nothing, and answers the
    // permanent identities it gave the inserted rows that had temporary ones.
    // An update of a row that is no longer in the file fails the save with
    // NSManagedObjectMergeError.
    Foundation::Result<PermanentIDs> save(const ChangeSet&);

private:
    NSPersistentStore() = default;
    Foundation::VoidResult prepareTables(bool fresh, bool migrate);
    Foundation::Error failure(const std::string& action) const;

    std::string m_type { NSSQLiteStoreType };
    std::filesystem::path m_url;
    Foundation::Value::Dictionary m_options;
    std::shared_ptr<const NSManagedObjectModel> m_model;
    std::unique_ptr<SQLite::Connection> m_connection;
};

} // namespace CoreData

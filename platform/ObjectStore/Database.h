// Database: an open on-device object store, on one SQLite file.
//
// Each record type is one table, each declared property one column, in
// declaration order; the store's schema version is the file's user_version and
// its application_id marks the file as an object store. The file runs in WAL
// mode with full synchronisation, so a committed write transaction survives a
// crash or a power cut. A file that is not an object store, one whose contents
// fail SQLite's quick check when it is opened (cut short, partly overwritten),
// or one written with a newer schema version, is refused with an error naming
// the file and is left as it was.
//
// Changes to records (add, delete, property writes) happen only inside a write
// transaction; anything else stops the program. Write transactions nest: an
// inner one joins the outer one and is committed with it.
//
// Results (see Results.h) are live: every read of their count or elements
// reflects the store at that moment. Writes through this Database show at
// once. Writes by other connections to the same file show from the next pass
// of the main run loop (reads on the main thread share one snapshot per pass),
// at once on other threads, and after refresh() or beginWrite() anywhere.
// Sorted results are cached per store version, so reading element i of a list
// is a lookup, not a new sort.
//
// Thread: a Database is used only on the thread that opened it (checked).
// Objects are made through open(); keep them in std::shared_ptr.
#pragma once

#include "Foundation/Error.h"
#include "ObjectStore/Configuration.h"
#include "ObjectStore/Object.h"
#include "ObjectStore/ObjectSchema.h"
#include "ObjectStore/Results.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace SQLite {
class Connection;
}

namespace ObjectStore {

inline constexpr const char* ErrorDomain = "ObjectStore";
enum class ErrorCode : long {
    FileAccess = 1,     // the file could not be opened, created or read
    NotAStore,          // the file exists and is not an object store
    SchemaVersionNewer, // written with a newer schema version than configured
    MigrationRequired,  // the layout differs from the record types at the same version
    WriteFailed,        // a write transaction could not begin or commit
    Unsupported,        // a configuration this system cannot honour
    Damaged,            // an object store whose contents fail SQLite's check (cut short, overwritten)
};

// Passed to the migration step while an older file is brought up to date.
class Migration {
public:
    std::uint64_t oldSchemaVersion() const { return m_old; }
    std::uint64_t newSchemaVersion() const { return m_new; }

private:
    friend class Database;
    Migration(std::uint64_t oldVersion, std::uint64_t newVersion) : m_old(oldVersion), m_new(newVersion) { }
    std::uint64_t m_old, m_new;
};

// The add policy: without a primary key every add inserts a new record.
enum class UpdatePolicy { Never };

class Database : public std::enable_shared_from_this<Database> {
public:
    // Opens the process's default configuration.
    static Foundation::Result<std::shared_ptr<Database>> open();
    static Foundation::Result<std::shared_ptr<Database>> open(Configuration);

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    const Configuration& configuration() const { return m_configuration; }
    const std::filesystem::path& path() const { return m_path; }

    // Write transactions.
    Foundation::VoidResult beginWrite();
    Foundation::VoidResult commitWrite();
    void cancelWrite();
    bool isInWriteTransaction() const;
    // Begins, runs the body, commits. A failure to begin skips the body.
    template<typename Body>
    Foundation::VoidResult write(Body&& body)
    {
        if (auto begun = beginWrite(); !begun)
            return begun;
        body();
        return commitWrite();
    }

    // Inside a write transaction. Adding a record that already belongs to this
    // database does nothing; one of another database stops the program. A
    // failed insert (a full disk) makes the transaction's commit fail.
    template<typename T>
    void add(const std::shared_ptr<T>& record, UpdatePolicy policy = UpdatePolicy::Never)
    {
        static_assert(std::is_base_of_v<Object, T>);
        addObject(record, ObjectSchema::of<T>(), policy);
    }
    // Inside a write transaction; the record must belong to this database.
    void deleteObject(const std::shared_ptr<Object>&);

    // Every record of the type, in natural (insertion) order.
    template<typename T>
    Results<T> objects()
    {
        const ObjectSchema& schema = ObjectSchema::of<T>();
        checkHoldsType(schema);
        return Results<T>(shared_from_this(), Query { &schema, {}, std::nullopt });
    }

    // The stored record of the type with this id (Object::recordID), as the
    // store holds it now; nullptr when there is none (deleted, here or by
    // another connection).
    template<typename T>
    std::shared_ptr<T> object(std::int64_t recordID)
    {
        static_assert(std::is_base_of_v<Object, T>);
        return std::static_pointer_cast<T>(storedObject(ObjectSchema::of<T>(), recordID));
    }

    // Picks up changes made by other connections now.
    void refresh();

private:
    friend class Object;
    friend class PropertyBase;
    friend class ResultsBase;

    struct PassKey { };
    struct Table;
    struct IDList;

public:
    Database(PassKey, Configuration);

private:
    void addObject(const std::shared_ptr<Object>&, const ObjectSchema&, UpdatePolicy);
    Foundation::VoidResult openFile();
    Foundation::VoidResult prepareSchema(bool& migrated);
    Foundation::Error makeError(ErrorCode, const std::string& reason) const;
    Foundation::Error sqliteError(ErrorCode, const std::string& action) const;
    void checkThread() const;
    void checkHoldsType(const ObjectSchema&) const;
    Table& table(const ObjectSchema&);
    bool exec(const std::string& sql);
    sqlite3_stmt* cachedStatement(const std::string& sql);
    void noteWriteFailure(const std::string& action);

    std::uint64_t currentVersion();
    void checkDataVersion();
    void endReadSnapshot();
    bool reload(const Object&);
    void updateProperty(Object&, std::size_t index, const StoredValue&);

    std::shared_ptr<const std::vector<std::int64_t>> objectIDs(const Query&);
    bool hasAnyObject(const Query&);
    std::shared_ptr<Object> objectWithID(const ObjectSchema&, std::int64_t id);
    std::shared_ptr<Object> storedObject(const ObjectSchema&, std::int64_t id);
    std::string selectSQL(const Query&, const char* columns, bool limitOne) const;

    Configuration m_configuration;
    std::filesystem::path m_path;
    std::thread::id m_thread;
    std::unique_ptr<SQLite::Connection> m_connection;
    sqlite3* m_db { nullptr }; // m_connection's handle
    std::vector<const ObjectSchema*> m_types;
    std::map<const ObjectSchema*, std::unique_ptr<Table>> m_tables;
    sqlite3_stmt* m_dataVersionStatement { nullptr };

    std::uint64_t m_version { 1 };
    std::int64_t m_lastDataVersion { -1 };
    int m_writeDepth { 0 };
    bool m_pinsSnapshots;
    bool m_snapshotOpen { false };
    std::optional<Foundation::Error> m_transactionError;

    std::map<std::string, std::shared_ptr<const std::vector<std::int64_t>>> m_idCache;
    std::uint64_t m_idCacheVersion { 0 };
};

} // namespace ObjectStore

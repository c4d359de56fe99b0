/*
 * Opens a SQLite file as the store of a model, checks and prepares its tables, and answers fetches
 * and saves with SQL built from the model's entities. openSQLite reads the file's mark, format
 * version and object count to tell a new file from a foreign or newer one, calls makeDurable, then
 * hands over to prepareTables. prepareTables creates or extends tables, indexes and the per-entity
 * Z_MAX counters in one write transaction before stamping the file. fetch and save build their
 * statements from the same attribute order that columnList gives, and every error comes from
 * failure, which reads the connection's last SQLite error.
 */
#include "CoreData/NSPersistentStore.h"

#include "CoreData/CoreDataErrors.h"
#include "SQLite/Connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace CoreData {

namespace {

// PRAGMA application_id of every Core Data store file of this system: "QSCD".
constexpr std::int64_t StoreApplicationID = 0x51534344;
// 2: row numbers kept in Z_PRIMARYKEY. 1: no such table.
constexpr std::int64_t StoreFormatVersion = 2;
// Both names are kept already quoted, so they are pasted into SQL text as they are.
constexpr const char* RowColumn = "\"Z_PK\"";
constexpr const char* PrimaryKeyTable = "\"Z_PRIMARYKEY\"";

using SQLite::quotedIdentifier;

const char* columnType(NSAttributeType type)
{
    switch (type) {
    case NSAttributeType::string:
        return "TEXT";
    case NSAttributeType::binaryData:
        return "BLOB";
    case NSAttributeType::integer64:
        return "INTEGER";
    case NSAttributeType::double_:
        return "REAL";
    }
    return "BLOB";
}

// Binds at the statement's next parameter position, by the value's kind. Booleans go through
// asInteger like integers, and any other kind, the null value included, binds NULL.
void bindValue(SQLite::Bindings& bindings, const Foundation::Value& value)
{
    if (auto* text = value.asString())
        bindings.text(*text);
    else if (auto* bytes = value.asData())
        bindings.blob(bytes->data(), bytes->size());
    else if (value.isInteger() || value.isBool())
        bindings.integer(*value.asInteger());
    else if (value.isReal())
        bindings.real(*value.asDouble());
    else
        bindings.null();
}

// The column is read as the attribute's type, not the type stored in the cell, so SQLite converts
// as needed: a TEXT cell "12" read for an integer64 attribute yields 12. A NULL cell gives the
// empty Value whatever the type.
Foundation::Value columnValue(sqlite3_stmt* statement, int column, NSAttributeType type)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return {};
    switch (type) {
    case NSAttributeType::string: {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so
        // embedded NUL bytes are kept.
        return std::string(text ? text : "", std::size_t(sqlite3_column_bytes(statement, column)));
    }
    case NSAttributeType::binaryData: {
        auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
        int size = sqlite3_column_bytes(statement, column);
        // A zero-length blob comes back as a null pointer and becomes empty Data, not a null
        // Value.
        return bytes ? Foundation::Data(bytes, bytes + size) : Foundation::Data();
    }
    case NSAttributeType::integer64:
        return static_cast<long long>(sqlite3_column_int64(statement, column));
    case NSAttributeType::double_:
        return sqlite3_column_double(statement, column);
    }
    return {};
}

// Each attribute name, quoted and preceded by a comma. Callers append it after Z_PK, so column 0
// is always the row number and attribute i is column i+1.
std::string columnList(const NSEntityDescription& entity)
{
    std::string columns;
    for (auto& attribute : entity.attributes)
        columns += ", " + quotedIdentifier(attribute.name);
    return columns;
}

// A missing key, or a value that is not a boolean, counts as false.
bool optionIsTrue(const Foundation::Value::Dictionary& options, const char* key)
{
    auto found = options.find(key);
    return found != options.end() && found->second.asBool().value_or(false);
}

} // namespace

NSPersistentStore::~NSPersistentStore() = default;

// The extended code is masked to its primary code in the low byte, so SQLITE_IOERR_WRITE becomes
// SQLITE_IOERR. It is paired with the connection's current message, so this must be called before
// any other statement runs on the connection.
Foundation::Error NSPersistentStore::failure(const std::string& action) const
{
    return sqliteError(sqlite3_extended_errcode(m_connection->handle()) & 0xff, m_url, action, m_connection->errorMessage());
}

Foundation::Result<std::shared_ptr<NSPersistentStore>> NSPersistentStore::openSQLite(std::shared_ptr<const NSManagedObjectModel> model,
    const std::filesystem::path& url, const Foundation::Value::Dictionary& options)
{
    // Made with new because the constructor is private.
    std::shared_ptr<NSPersistentStore> store(new NSPersistentStore);
    store->m_url = url;
    store->m_options = options;
    store->m_model = std::move(model);

    SQLite::OpenFailure openFailure {};
    store->m_connection = SQLite::Connection::open(url.string(), SQLite::OpenMode::ReadWrite, false, openFailure);
    if (!store->m_connection) {
        // NOTADB at open means the file is not SQLite at all, and it is reported as not-a-store
        // rather than as a generic SQLite error.
        if (openFailure.code == SQLITE_NOTADB)
            return storeNotAStoreError(url);
        return sqliteError(openFailure.code & 0xff, url, "be opened", openFailure.message);
    }
    auto& connection = *store->m_connection;
    auto applicationID = connection.queryInteger("PRAGMA application_id");
    auto formatVersion = connection.queryInteger("PRAGMA user_version");
    // With application_id 0, a count of 0 separates an empty or just-created file from an ordinary
    // SQLite database that simply lacks the mark.
    auto objectCount = connection.queryInteger("SELECT count(*) FROM sqlite_master");
    // The codes are compared by their primary code; any failure other than NOTADB is reported as a
    // read error.
    for (auto* answer : { &applicationID, &formatVersion, &objectCount }) {
        if ((answer->rc & 0xff) == SQLITE_NOTADB)
            return storeNotAStoreError(url);
        if (answer->rc != SQLITE_OK)
            return store->failure("be read");
    }
    // A file is fresh only with no mark and no schema objects. Any other file must carry
    // StoreApplicationID, so a non-empty database without the mark is refused untouched.
    bool fresh = applicationID.value == 0 && objectCount.value == 0;
    if (!fresh && applicationID.value != StoreApplicationID)
        return storeNotAStoreError(url);
    // Before anything is written (the journal mode included): the file stays as it is.
    if (formatVersion.value > StoreFormatVersion)
        return newerStoreError(url, formatVersion.value, StoreFormatVersion);
    // Reached only once the file is known to be empty or this system's store, so a refused file
    // never has its settings changed.
    if (!connection.makeDurable())
        return store->failure("be set up");
    // Migration needs both options to be true. With either one alone, a missing table or column
    // becomes incompatibleModelError.
    bool migrate = optionIsTrue(options, NSMigratePersistentStoresAutomaticallyOption)
        && optionIsTrue(options, NSInferMappingModelAutomaticallyOption);
    if (auto prepared = store->prepareTables(fresh, migrate); !prepared)
        return prepared.error();
    return store;
}

// The whole check and change runs under BEGIN IMMEDIATE, so it holds the write lock and either
// commits completely or, through fail, rolls back. The mark and version are written last, so a
// file whose setup failed still reads as fresh on the next open.
Foundation::VoidResult NSPersistentStore::prepareTables(bool fresh, bool migrate)
{
    auto& connection = *m_connection;
    if (!connection.exec("BEGIN IMMEDIATE"))
        return failure("be set up");
    auto fail = [&](Foundation::Error error) -> Foundation::VoidResult {
        connection.exec("ROLLBACK");
        return error;
    };
    // Read again under the write lock: another process may have set the file up meanwhile.
    fresh = fresh && connection.queryInteger("PRAGMA application_id").value == 0;
    // The version is checked again under the lock, because another process may have upgraded the
    // file after the first read.
    if (auto version = connection.queryInteger("PRAGMA user_version").value; version > StoreFormatVersion)
        return fail(newerStoreError(m_url, version, StoreFormatVersion));
    // Made for fresh and older-format files alike; IF NOT EXISTS keeps the counts of an existing
    // table.
    if (!connection.exec("CREATE TABLE IF NOT EXISTS " + std::string(PrimaryKeyTable)
            + " (\"Z_NAME\" TEXT PRIMARY KEY, \"Z_MAX\" INTEGER NOT NULL)"))
        return fail(failure("be set up"));
    for (auto& entity : m_model->entities()) {
        struct Column {
            std::string name, type;
        };
        std::vector<Column> columns;
        // Field 1 of each row is the column name and field 2 its declared type. No rows means the
        // table does not exist.
        sqlite3_stmt* info = nullptr;
        std::string infoSQL = "PRAGMA table_info(" + quotedIdentifier(entity->name) + ")";
        if (sqlite3_prepare_v2(connection.handle(), infoSQL.c_str(), -1, &info, nullptr) != SQLITE_OK)
            return fail(failure("be read"));
        while (sqlite3_step(info) == SQLITE_ROW) {
            columns.push_back({ reinterpret_cast<const char*>(sqlite3_column_text(info, 1)),
                reinterpret_cast<const char*>(sqlite3_column_text(info, 2)) });
        }
        sqlite3_finalize(info);

        auto table = quotedIdentifier(entity->name);
        // A missing table is created only for a fresh file or when migrating. In an existing file
        // without migration, it means the model has an entity the file lacks.
        if (columns.empty()) {
            if (!fresh && !migrate)
                return fail(incompatibleModelError(m_url));
            // Declaring Z_PK as INTEGER PRIMARY KEY makes the row number the table's rowid.
            std::string sql = "CREATE TABLE " + table + " (" + RowColumn + " INTEGER PRIMARY KEY";
            for (auto& attribute : entity->attributes)
                sql += ", " + quotedIdentifier(attribute.name) + " " + columnType(attribute.attributeType);
            if (!connection.exec(sql + ")"))
                return fail(failure("be set up"));
        } else {
            // Each model attribute must match a column by both name and declared type, or be added
            // with ALTER TABLE when migrating. A type change is refused even when migrating, and
            // columns the model no longer has are left in place.
            for (auto& attribute : entity->attributes) {
                auto column = std::find_if(columns.begin(), columns.end(), [&](auto& c) { return c.name == attribute.name; });
                if (column != columns.end()) {
                    if (column->type != columnType(attribute.attributeType))
                        return fail(incompatibleModelError(m_url));
                    continue;
                }
                if (!migrate)
                    return fail(incompatibleModelError(m_url));
                if (!connection.exec("ALTER TABLE " + table + " ADD COLUMN " + quotedIdentifier(attribute.name) + " "
                        + columnType(attribute.attributeType)))
                    return fail(failure("be migrated"));
            }
        }
        // Indexes are named entity_attribute_index and made if absent, for new and existing tables
        // alike. An index whose attribute is no longer indexed is not dropped.
        for (auto& attribute : entity->attributes) {
            if (!attribute.isIndexed)
                continue;
            auto index = quotedIdentifier(entity->name + "_" + attribute.name + "_index");
            if (!connection.exec("CREATE INDEX IF NOT EXISTS " + index + " ON " + table + " (" + quotedIdentifier(attribute.name) + ")"))
                return fail(failure("be set up"));
        }
        // Numbering goes on after every row the table holds (a file of the
        // older format, or a table added by migration, has no count yet).
        auto* count = connection.cachedStatement("INSERT INTO " + std::string(PrimaryKeyTable)
            + " (\"Z_NAME\", \"Z_MAX\") VALUES (?, 0) ON CONFLICT DO NOTHING");
        // The insert gives a new entity a row with Z_MAX 0 and leaves an existing row alone. The
        // update then raises Z_MAX to the table's highest Z_PK. For example, an older-format table
        // holding rows 1 to 7 gets Z_MAX 7, so the next insert is numbered 8, while an existing
        // Z_MAX of 9 over rows up to 7 stays 9.
        SQLite::StatementScope countScope { count };
        SQLite::Bindings bindings(count);
        bindings.text(entity->name);
        if (!bindings.ok() || sqlite3_step(count) != SQLITE_DONE)
            return fail(failure("be set up"));
        auto* raise = connection.cachedStatement("UPDATE " + std::string(PrimaryKeyTable) + " SET \"Z_MAX\" = max(\"Z_MAX\", (SELECT coalesce(max("
            + RowColumn + "), 0) FROM " + table + ")) WHERE \"Z_NAME\" = ?");
        SQLite::StatementScope raiseScope { raise };
        SQLite::Bindings raiseBindings(raise);
        raiseBindings.text(entity->name);
        if (!raiseBindings.ok() || sqlite3_step(raise) != SQLITE_DONE)
            return fail(failure("be set up"));
    }
    // The mark and version land in the same commit as the tables.
    if (!connection.exec("PRAGMA application_id = " + std::to_string(StoreApplicationID))
        || !connection.exec("PRAGMA user_version = " + std::to_string(StoreFormatVersion)) || !connection.exec("COMMIT"))
        return fail(failure("be set up"));
    return Foundation::Nothing {};
}

Foundation::Result<std::vector<StoredRow>> NSPersistentStore::fetch(const NSEntityDescription& entity, const NSFetchRequest& request)
{
    // The SELECT lists Z_PK and then the attributes in model order, so the loop below reads values
    // by position. The predicate is read as one key comparison, and a null value becomes IS NULL
    // because = NULL never matches in SQL.
    std::string sql = "SELECT " + std::string(RowColumn) + columnList(entity) + " FROM " + quotedIdentifier(entity.name);
    const Foundation::Value* argument = nullptr;
    if (request.predicate) {
        auto& comparison = *request.predicate->comparison();
        auto column = quotedIdentifier(comparison.key);
        if (comparison.value.isNull()) {
            sql += " WHERE " + column + " IS NULL";
        } else {
            // The argument is always bound, never written into the SQL text.
            sql += " WHERE " + column + " = ?";
            argument = &comparison.value;
        }
    }
    // Z_PK always ends the ORDER BY, so rows tied on every sort key, or all rows of a request
    // without sort descriptors, come in row-number order. Sorting by name ascending gives name ASC
    // followed by Z_PK.
    sql += " ORDER BY ";
    for (auto& sort : request.sortDescriptors)
        sql += quotedIdentifier(sort.key) + (sort.ascending ? " ASC, " : " DESC, ");
    sql += RowColumn;

    auto* statement = m_connection->cachedStatement(sql);
    SQLite::StatementScope scope { statement };
    SQLite::Bindings bindings(statement);
    if (argument)
        bindValue(bindings, *argument);
    if (!bindings.ok())
        return failure("be read");
    std::vector<StoredRow> rows;
    int rc;
    // Stepping must end at DONE; any other code, such as busy or an I/O error, drops the rows
    // collected so far and fails as a read error.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // Every model attribute gets an entry in values, and NULL cells hold the empty Value.
        StoredRow row { { entity.name, sqlite3_column_int64(statement, 0) }, {} };
        int column = 1;
        for (auto& attribute : entity.attributes)
            row.values.emplace(attribute.name, columnValue(statement, column++, attribute.attributeType));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return failure("be read");
    return rows;
}

// Inserts, updates, deletes and then the Z_MAX of each entity that got new numbers all run in one
// BEGIN IMMEDIATE transaction. Any failure rolls the whole save back.
Foundation::Result<PermanentIDs> NSPersistentStore::save(const ChangeSet& changes)
{
    auto& connection = *m_connection;
    if (!connection.exec("BEGIN IMMEDIATE"))
        return failure("be saved");
    // The error is read before the statement is reset and the transaction
    // rolled back, which would replace SQLite's message.
    std::optional<Foundation::Error> error;
    // fail stores the error and returns false, so writeRow can return its result directly.
    auto fail = [&](Foundation::Error reason) {
        error = std::move(reason);
        return false;
    };
    // Rolls back only while a transaction is still open (autocommit off) and returns the stored
    // error, so it may run only after fail.
    auto rollBack = [&] {
        if (!sqlite3_get_autocommit(connection.handle()))
            connection.exec("ROLLBACK");
        return *error;
    };

    // Permanent numbers for the new rows, from the count in the file, under the write lock.
    PermanentIDs permanentIDs;
    // Per entity, the last number handed out in this save, loaded from Z_MAX on first use.
    std::map<std::string, std::int64_t> lastRowID;
    // A row with a permanent identity keeps its rowID. Temporary rows count on from Z_MAX: with
    // Z_MAX 7, three new rows get 8, 9 and 10, and lastRowID ends at 10. An entity with no
    // Z_PRIMARYKEY row starts from 0.
    auto numberRow = [&](const NSManagedObjectID& objectID) -> std::optional<std::int64_t> {
        if (!objectID.isTemporaryID())
            return objectID.rowID;
        auto last = lastRowID.find(objectID.entityName);
        if (last == lastRowID.end()) {
            auto* read = connection.cachedStatement("SELECT \"Z_MAX\" FROM " + std::string(PrimaryKeyTable) + " WHERE \"Z_NAME\" = ?");
            SQLite::StatementScope scope { read };
            SQLite::Bindings bindings(read);
            bindings.text(objectID.entityName);
            int rc = bindings.ok() ? sqlite3_step(read) : SQLITE_ERROR;
            // DONE means the entity has no row yet, which is not an error.
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                fail(failure("be saved"));
                return std::nullopt;
            }
            last = lastRowID.emplace(objectID.entityName, rc == SQLITE_ROW ? sqlite3_column_int64(read, 0) : 0).first;
        }
        auto rowID = ++last->second;
        permanentIDs[objectID] = { objectID.entityName, rowID };
        return rowID;
    };

    // Builds an INSERT with Z_PK first, or an UPDATE keyed by Z_PK, and binds every attribute in
    // model order. An attribute missing from row.values is written as NULL, so an update replaces
    // every column.
    auto writeRow = [&](const StoredRow& row, bool insert) {
        auto entity = m_model->entity(row.objectID.entityName);
        QS_CHECK(entity, "Core Data: a record of an entity the store's model lacks: " + row.objectID.entityName);
        std::string table = quotedIdentifier(entity->name);
        std::string sql;
        if (insert) {
            sql = "INSERT INTO " + table + " (" + RowColumn + columnList(*entity) + ") VALUES (?";
            for (std::size_t i = 0; i < entity->attributes.size(); ++i)
                sql += ", ?";
            sql += ")";
        } else {
            sql = "UPDATE " + table + " SET ";
            for (std::size_t i = 0; i < entity->attributes.size(); ++i)
                sql += (i ? ", " : "") + quotedIdentifier(entity->attributes[i].name) + " = ?";
            // With no attributes the SET list would be empty, so a no-op assignment to Z_PK keeps
            // the statement valid.
            sql += std::string(entity->attributes.empty() ? RowColumn + std::string(" = ") + RowColumn : "") + " WHERE "
                + RowColumn + " = ?";
        }
        std::int64_t rowID = row.objectID.rowID;
        if (insert) {
            // Z_MAX is read inside this save's write transaction, so another connection saving at
            // the same time waits for the lock and cannot read the same value.
            auto numbered = numberRow(row.objectID);
            if (!numbered)
                return false;
            rowID = *numbered;
        }
        auto* statement = connection.cachedStatement(sql);
        SQLite::StatementScope scope { statement };
        SQLite::Bindings bindings(statement);
        if (insert)
            bindings.integer(rowID);
        for (auto& attribute : entity->attributes) {
            auto found = row.values.find(attribute.name);
            bindValue(bindings, found == row.values.end() ? Foundation::Value() : found->second);
        }
        if (!insert)
            bindings.integer(rowID);
        if (!bindings.ok() || sqlite3_step(statement) != SQLITE_DONE)
            return fail(failure("be saved"));
        // An update that found no row: another context or process deleted the record.
        if (!insert && sqlite3_changes(connection.handle()) == 0)
            return fail(mergeConflictError(entity->name + " " + std::to_string(rowID) + ": deleted from the store"));
        return true;
    };
    for (auto& row : changes.inserted) {
        if (!writeRow(row, true))
            return rollBack();
    }
    for (auto& row : changes.updated) {
        if (!writeRow(row, false))
            return rollBack();
    }
    // A delete that finds no row is not an error here, unlike an update, and Z_MAX is not lowered,
    // so the deleted number stays used.
    for (auto& objectID : changes.deleted) {
        auto* statement = connection.cachedStatement("DELETE FROM " + quotedIdentifier(objectID.entityName) + " WHERE " + RowColumn + " = ?");
        SQLite::StatementScope scope { statement };
        SQLite::Bindings bindings(statement);
        bindings.integer(objectID.rowID);
        if (!bindings.ok() || sqlite3_step(statement) != SQLITE_DONE) {
            fail(failure("be saved"));
            return rollBack();
        }
    }
    // Upserted after all rows are written: after rows 8 to 10, Z_MAX becomes 10 and the next save
    // starts at 11.
    for (auto& [entityName, last] : lastRowID) {
        auto* count = connection.cachedStatement("INSERT INTO " + std::string(PrimaryKeyTable)
            + " (\"Z_NAME\", \"Z_MAX\") VALUES (?, ?) ON CONFLICT (\"Z_NAME\") DO UPDATE SET \"Z_MAX\" = excluded.\"Z_MAX\"");
        SQLite::StatementScope scope { count };
        SQLite::Bindings bindings(count);
        bindings.text(entityName).integer(last);
        if (!bindings.ok() || sqlite3_step(count) != SQLITE_DONE) {
            fail(failure("be saved"));
            return rollBack();
        }
    }
    // When COMMIT fails, SQLite may already have ended the transaction, which is why rollBack
    // checks autocommit first.
    if (!connection.exec("COMMIT")) {
        fail(failure("be saved"));
        return rollBack();
    }
    return permanentIDs;
}

} // namespace CoreData

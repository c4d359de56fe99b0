#include "CoreData/NSPersistentStore.h"

#include "CoreData/CoreDataErrors.h"
#include "SQLite/Connection.h"

#include <sqlite3.h>

#include <algorithm>

namespace CoreData {

namespace {

// PRAGMA application_id of every Core Data store file of this system: "QSCD".
constexpr std::int64_t StoreApplicationID = 0x51534344;
constexpr std::int64_t StoreFormatVersion = 1;
constexpr const char* RowColumn = "\"Z_PK\"";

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

int bindValue(sqlite3_stmt* statement, int index, const Foundation::Value& value)
{
    if (auto* text = value.asString())
        return sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (auto* bytes = value.asData()) {
        // An empty blob must stay a blob, not become NULL.
        if (bytes->empty())
            return sqlite3_bind_zeroblob(statement, index, 0);
        return sqlite3_bind_blob64(statement, index, bytes->data(), bytes->size(), SQLITE_TRANSIENT);
    }
    if (value.isInteger() || value.isBool())
        return sqlite3_bind_int64(statement, index, *value.asInteger());
    if (value.isReal())
        return sqlite3_bind_double(statement, index, *value.asDouble());
    return sqlite3_bind_null(statement, index);
}

Foundation::Value columnValue(sqlite3_stmt* statement, int column, NSAttributeType type)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return {};
    switch (type) {
    case NSAttributeType::string: {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return std::string(text ? text : "", std::size_t(sqlite3_column_bytes(statement, column)));
    }
    case NSAttributeType::binaryData: {
        auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
        int size = sqlite3_column_bytes(statement, column);
        return bytes ? Foundation::Data(bytes, bytes + size) : Foundation::Data();
    }
    case NSAttributeType::integer64:
        return static_cast<long long>(sqlite3_column_int64(statement, column));
    case NSAttributeType::double_:
        return sqlite3_column_double(statement, column);
    }
    return {};
}

std::string columnList(const NSEntityDescription& entity)
{
    std::string columns;
    for (auto& attribute : entity.attributes)
        columns += ", " + quotedIdentifier(attribute.name);
    return columns;
}

bool optionIsTrue(const Foundation::Value::Dictionary& options, const char* key)
{
    auto found = options.find(key);
    return found != options.end() && found->second.asBool().value_or(false);
}

} // namespace

NSPersistentStore::~NSPersistentStore() = default;

Foundation::Error NSPersistentStore::failure(const std::string& action) const
{
    return sqliteError(sqlite3_extended_errcode(m_connection->handle()) & 0xff, m_url, action, m_connection->errorMessage());
}

Foundation::Result<std::shared_ptr<NSPersistentStore>> NSPersistentStore::openSQLite(std::shared_ptr<const NSManagedObjectModel> model,
    const std::filesystem::path& url, const Foundation::Value::Dictionary& options)
{
    std::shared_ptr<NSPersistentStore> store(new NSPersistentStore);
    store->m_url = url;
    store->m_options = options;
    store->m_model = std::move(model);

    SQLite::OpenFailure openFailure {};
    store->m_connection = SQLite::Connection::open(url.string(), SQLite::OpenMode::ReadWrite, false, openFailure);
    if (!store->m_connection) {
        if (openFailure.code == SQLITE_NOTADB)
            return storeNotAStoreError(url);
        return sqliteError(openFailure.code & 0xff, url, "be opened", openFailure.message);
    }
    auto& connection = *store->m_connection;
    auto applicationID = connection.queryInteger("PRAGMA application_id");
    auto objectCount = connection.queryInteger("SELECT count(*) FROM sqlite_master");
    for (auto* answer : { &applicationID, &objectCount }) {
        if ((answer->rc & 0xff) == SQLITE_NOTADB)
            return storeNotAStoreError(url);
        if (answer->rc != SQLITE_OK)
            return store->failure("be read");
    }
    bool fresh = applicationID.value == 0 && objectCount.value == 0;
    if (!fresh && applicationID.value != StoreApplicationID)
        return storeNotAStoreError(url);
    if (!connection.makeDurable())
        return store->failure("be set up");
    bool migrate = optionIsTrue(options, NSMigratePersistentStoresAutomaticallyOption)
        && optionIsTrue(options, NSInferMappingModelAutomaticallyOption);
    if (auto prepared = store->prepareTables(fresh, migrate); !prepared)
        return prepared.error();
    return store;
}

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
    for (auto& entity : m_model->entities()) {
        struct Column {
            std::string name, type;
        };
        std::vector<Column> columns;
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
        if (columns.empty()) {
            if (!fresh && !migrate)
                return fail(incompatibleModelError(m_url));
            std::string sql = "CREATE TABLE " + table + " (" + RowColumn + " INTEGER PRIMARY KEY";
            for (auto& attribute : entity->attributes)
                sql += ", " + quotedIdentifier(attribute.name) + " " + columnType(attribute.attributeType);
            if (!connection.exec(sql + ")"))
                return fail(failure("be set up"));
        } else {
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
        for (auto& attribute : entity->attributes) {
            if (!attribute.isIndexed)
                continue;
            auto index = quotedIdentifier(entity->name + "_" + attribute.name + "_index");
            if (!connection.exec("CREATE INDEX IF NOT EXISTS " + index + " ON " + table + " (" + quotedIdentifier(attribute.name) + ")"))
                return fail(failure("be set up"));
        }
        auto last = connection.queryInteger(("SELECT max(" + std::string(RowColumn) + ") FROM " + table).c_str());
        if (last.rc != SQLITE_OK)
            return fail(failure("be read"));
        m_lastRowID[entity->name] = last.value;
    }
    if (!connection.exec("PRAGMA application_id = " + std::to_string(StoreApplicationID))
        || !connection.exec("PRAGMA user_version = " + std::to_string(StoreFormatVersion)) || !connection.exec("COMMIT"))
        return fail(failure("be set up"));
    return Foundation::Nothing {};
}

std::int64_t NSPersistentStore::reserveRowID(const NSEntityDescription& entity)
{
    return ++m_lastRowID[entity.name];
}

Foundation::Result<std::vector<StoredRow>> NSPersistentStore::fetch(const NSEntityDescription& entity, const NSFetchRequest& request)
{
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
    sql += " ORDER BY ";
    for (auto& sort : request.sortDescriptors)
        sql += quotedIdentifier(sort.key) + (sort.ascending ? " ASC, " : " DESC, ");
    sql += RowColumn;

    auto* statement = m_connection->cachedStatement(sql);
    SQLite::StatementScope scope { statement };
    if (argument && bindValue(statement, 1, *argument) != SQLITE_OK)
        return failure("be read");
    std::vector<StoredRow> rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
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

Foundation::VoidResult NSPersistentStore::save(const ChangeSet& changes)
{
    auto& connection = *m_connection;
    if (!connection.exec("BEGIN IMMEDIATE"))
        return failure("be saved");
    auto fail = [&] {
        auto error = failure("be saved");
        if (!sqlite3_get_autocommit(connection.handle()))
            connection.exec("ROLLBACK");
        return error;
    };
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
            sql += std::string(entity->attributes.empty() ? RowColumn + std::string(" = ") + RowColumn : "") + " WHERE "
                + RowColumn + " = ?";
        }
        auto* statement = connection.cachedStatement(sql);
        SQLite::StatementScope scope { statement };
        int index = 1;
        if (insert)
            sqlite3_bind_int64(statement, index++, row.objectID.rowID);
        for (auto& attribute : entity->attributes) {
            auto found = row.values.find(attribute.name);
            bindValue(statement, index++, found == row.values.end() ? Foundation::Value() : found->second);
        }
        if (!insert)
            sqlite3_bind_int64(statement, index, row.objectID.rowID);
        return sqlite3_step(statement) == SQLITE_DONE;
    };
    for (auto& row : changes.inserted) {
        if (!writeRow(row, true))
            return fail();
    }
    for (auto& row : changes.updated) {
        if (!writeRow(row, false))
            return fail();
    }
    for (auto& objectID : changes.deleted) {
        auto* statement = connection.cachedStatement("DELETE FROM " + quotedIdentifier(objectID.entityName) + " WHERE " + RowColumn + " = ?");
        SQLite::StatementScope scope { statement };
        sqlite3_bind_int64(statement, 1, objectID.rowID);
        if (sqlite3_step(statement) != SQLITE_DONE)
            return fail();
    }
    if (!connection.exec("COMMIT"))
        return fail();
    return Foundation::Nothing {};
}

} // namespace CoreData

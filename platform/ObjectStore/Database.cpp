#include "ObjectStore/Database.h"

#include "Foundation/Check.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"
#include "SQLite/Connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

namespace ObjectStore {

namespace {

// PRAGMA application_id of every object-store file: "QSOS".
constexpr std::int64_t StoreApplicationID = 0x51534F53;
// The record ID column. It is quoted because "@" cannot appear in a bare SQL identifier.
constexpr const char* IDColumn = "\"@id\"";
// When a query's ID list would be added to a full cache, the whole cache is cleared instead of
// evicting one entry.
constexpr std::size_t MaximumCachedQueries = 16;

using SQLite::quotedIdentifier;
using SQLite::StatementScope;

const char* columnType(PropertyType type)
{
    switch (type) {
    case PropertyType::Text:
        return "TEXT";
    case PropertyType::Bytes:
        return "BLOB";
    case PropertyType::Date:
        return "REAL";
    }
    return "BLOB";
}

// A NOT NULL column needs a non-null default so that ALTER TABLE ADD COLUMN can add it to a table
// that already has rows.
const char* columnDefault(PropertyType type)
{
    switch (type) {
    case PropertyType::Text:
        return "''";
    case PropertyType::Bytes:
        return "x''";
    case PropertyType::Date:
        return "0";
    }
    return "NULL";
}

// A required Text property gives its quoted name followed by "TEXT NOT NULL DEFAULT ''"; an
// optional one gives only the quoted name and "TEXT".
std::string columnDefinition(const PropertyDescriptor& property)
{
    std::string definition = quotedIdentifier(property.name) + " " + columnType(property.type);
    if (!property.optional)
        definition += std::string(" NOT NULL DEFAULT ") + columnDefault(property.type);
    return definition;
}

// Binds the next parameter according to the variant's alternative, and the empty alternative binds
// NULL. Bindings advances its own parameter index, so the calls must follow the order of the
// placeholders.
void bindValue(SQLite::Bindings& bindings, const StoredValue& value)
{
    if (auto* text = std::get_if<std::string>(&value))
        bindings.text(*text);
    else if (auto* bytes = std::get_if<Foundation::Data>(&value))
        bindings.blob(bytes->data(), bytes->size());
    else if (auto* number = std::get_if<double>(&value))
        bindings.real(*number);
    else
        bindings.null();
}

// Binds a query's compared values. false when SQLite refuses one (longer
// than it stores): no stored value can equal it, so the query matches nothing.
bool bindEqualities(sqlite3_stmt* statement, const Query& query)
{
    SQLite::Bindings bindings(statement);
    for (auto& equality : query.equalities)
        bindValue(bindings, equality.second);
    return bindings.ok();
}

// Reads a column as the property's declared type, not by SQLite's storage class; a NULL gives the
// empty StoredValue.
StoredValue columnValue(sqlite3_stmt* statement, int column, PropertyType type)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return {};
    switch (type) {
    case PropertyType::Text: {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // sqlite3_column_bytes is called after sqlite3_column_text, so the length is that of the
        // UTF-8 text and embedded NUL bytes are kept.
        return std::string(text ? text : "", sqlite3_column_bytes(statement, column));
    }
    case PropertyType::Bytes: {
        auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
        int size = sqlite3_column_bytes(statement, column);
        // A zero-length blob comes back as a null pointer, so it becomes an empty Data.
        return bytes ? Foundation::Data(bytes, bytes + size) : Foundation::Data();
    }
    case PropertyType::Date:
        return sqlite3_column_double(statement, column);
    }
    return {};
}

// Appends the alternative's index digit and then the value, with a length prefix for text and
// bytes. For text "ab" the value part is "2:ab", so a value containing '|' cannot be read as the
// start of the next key part.
void appendKey(std::string& key, const StoredValue& value)
{
    key += char('0' + value.index());
    if (auto* text = std::get_if<std::string>(&value))
        key += std::to_string(text->size()) + ":" + *text;
    else if (auto* bytes = std::get_if<Foundation::Data>(&value))
        key += std::to_string(bytes->size()) + ":" + std::string(bytes->begin(), bytes->end());
    else if (auto* number = std::get_if<double>(&value))
        key += std::to_string(*number);
}

} // namespace

// Per record type, these are statements taken from the connection's statement cache, which
// finalizes them. updates holds one UPDATE per property index, each prepared on first use.
struct Database::Table {
    const ObjectSchema* schema;
    sqlite3_stmt* insert { nullptr };
    sqlite3_stmt* selectByID { nullptr };
    sqlite3_stmt* deleteByID { nullptr };
    std::vector<sqlite3_stmt*> updates;
};

// Records the opening thread for checkThread. Read snapshots are pinned only when the database is
// opened on the main thread, whose queue later ends them.
Database::Database(PassKey, Configuration configuration)
    : m_configuration(std::move(configuration))
    , m_thread(std::this_thread::get_id())
    , m_pinsSnapshots(Foundation::RunLoop::isMainThread())
{
}

// Rolls back any write transaction or read snapshot still open. m_dataVersionStatement was
// prepared outside the cache, so it is finalized here.
Database::~Database()
{
    if (m_db && (m_writeDepth > 0 || m_snapshotOpen))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (m_dataVersionStatement)
        sqlite3_finalize(m_dataVersionStatement);
    // m_connection closes the file and its cached statements.
}

// Takes a copy of the process default as it is at the time of the call.
Foundation::Result<std::shared_ptr<Database>> Database::open()
{
    return open(Configuration::defaultConfiguration());
}

Foundation::Result<std::shared_ptr<Database>> Database::open(Configuration configuration)
{
    auto database = std::make_shared<Database>(PassKey {}, std::move(configuration));
    if (auto opened = database->openFile(); !opened)
        return opened.error();
    return database;
}

Foundation::Error Database::makeError(ErrorCode code, const std::string& reason) const
{
    // The reason continues the sentence. For example, "is not an object store file." gives "The
    // object store at <path> is not an object store file.".
    auto error = Foundation::Error::make(ErrorDomain, long(code), "The object store at " + m_path.string() + " " + reason);
    error.userInfo["NSFilePath"] = m_path.string();
    return error;
}

Foundation::Error Database::sqliteError(ErrorCode code, const std::string& action) const
{
    // Without a handle there is no SQLite message to report.
    std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
    return makeError(code, "could not " + action + ": " + message + ".");
}

void Database::checkThread() const
{
    // Entry points call this first, because the connection and its cached statements are bound to
    // the thread that opened them.
    QS_CHECK(std::this_thread::get_id() == m_thread, "Object store used from a thread other than the one that opened it");
}

bool Database::exec(const std::string& sql)
{
    return m_connection->exec(sql);
}

sqlite3_stmt* Database::cachedStatement(const std::string& sql)
{
    return m_connection->cachedStatement(sql);
}

namespace {

// SQLite's quick check of every page and index; the first problem it names, if any.
std::optional<std::string> quickCheckProblem(sqlite3* db)
{
    // quick_check(1) stops at the first problem, and its single row reads "ok" for a sound file. A
    // statement that fails to prepare or step also counts as a problem.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr) != SQLITE_OK)
        return std::string(sqlite3_errmsg(db));
    std::optional<std::string> problem;
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        if (!text || std::string_view(text) != "ok")
            problem = text ? text : "unknown problem";
    } else {
        problem = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return problem;
}

// Turns the identifier into lowercase hex so that any bytes, including '?', '&' or '#', can go
// into the URI filename. For example, "ab" becomes "6162".
std::string hexEncoded(const std::string& text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string result;
    for (unsigned char c : text) {
        result += digits[c >> 4];
        result += digits[c & 15];
    }
    return result;
}

} // namespace

Foundation::VoidResult Database::openFile()
{
    const auto& config = m_configuration;
    std::string location;
    // A named in-memory database with cache=shared is shared by every connection in the process
    // that opens the same name; that is how Databases with one identifier see one store. m_path is
    // used only in messages.
    if (config.inMemoryIdentifier) {
        m_path = "memory:" + *config.inMemoryIdentifier;
        location = "file:objectstore-" + hexEncoded(*config.inMemoryIdentifier) + "?mode=memory&cache=shared";
    } else {
        m_path = config.fileURL;
        location = m_path.string();
    }
    // The key is refused before any file or directory is created.
    if (config.encryptionKey)
        return makeError(ErrorCode::Unsupported, "cannot be opened: encrypted stores are not available on this system.");

    if (!config.inMemoryIdentifier) {
        std::error_code ec;
        // Directories are made only when the store may be written. An error here is ignored and
        // shows up when the file is opened.
        if (!config.readOnly && m_path.has_parent_path())
            std::filesystem::create_directories(m_path.parent_path(), ec);
        bool exists = std::filesystem::exists(m_path, ec);
        // A seed file is copied only when no file exists, so an existing store is never replaced
        // by it.
        if (!exists && config.seedFilePath) {
            if (!std::filesystem::copy_file(*config.seedFilePath, m_path, ec))
                return makeError(ErrorCode::FileAccess, "could not be created from " + config.seedFilePath->string() + ": " + ec.message() + ".");
            exists = true;
        }
        if (!exists && config.readOnly)
            return makeError(ErrorCode::FileAccess, "cannot be opened read-only: there is no such file.");
        if (exists) {
            if (!std::filesystem::is_regular_file(m_path, ec))
                return makeError(ErrorCode::NotAStore, "is not an object store file.");
            // Check before SQLite touches it, so a foreign file is never written to.
            if (std::filesystem::file_size(m_path, ec) > 0 && !SQLite::hasSQLiteHeader(m_path))
                return makeError(ErrorCode::NotAStore, "is not an object store file.");
        }
    }

    // Read-only mode is requested only for files; an in-memory store is always opened read-write.
    SQLite::OpenFailure failure {};
    bool inMemory = config.inMemoryIdentifier.has_value();
    m_connection = SQLite::Connection::open(location, config.readOnly && !inMemory ? SQLite::OpenMode::ReadOnly : SQLite::OpenMode::ReadWrite,
        inMemory, failure);
    if (!m_connection)
        return makeError(ErrorCode::FileAccess, "could not be opened: " + failure.message + ".");
    m_db = m_connection->handle();
    // Read pages straight from the mapped file rather than copying each one
    // into SQLite's small page cache: a large list then costs about what a small one does.
    exec("PRAGMA mmap_size = 1073741824");

    // These reads are the first to touch the file's content, so a file that is not SQLite, or is
    // damaged, shows up in their result codes.
    auto applicationID = m_connection->queryInteger("PRAGMA application_id");
    auto userVersion = m_connection->queryInteger("PRAGMA user_version");
    auto objectCount = m_connection->queryInteger("SELECT count(*) FROM sqlite_master");
    for (auto* answer : { &applicationID, &userVersion, &objectCount }) {
        // Masking with 0xff reduces an extended result code to its primary one, so every variant
        // of NOTADB or CORRUPT is caught.
        if ((answer->rc & 0xff) == SQLITE_NOTADB)
            return makeError(ErrorCode::NotAStore, "is not an object store file.");
        if ((answer->rc & 0xff) == SQLITE_CORRUPT)
            return sqliteError(ErrorCode::Damaged, "be read");
        if (answer->rc != SQLITE_OK)
            return sqliteError(ErrorCode::FileAccess, "be read");
    }
    // An application_id of 0 means the file was never set up, as with a new empty file. A zero id
    // on a file that has tables belongs to some other SQLite user, as does any other id; both are
    // refused rather than taken over.
    bool fresh = applicationID.value == 0;
    if ((!fresh && applicationID.value != StoreApplicationID) || (fresh && objectCount.value > 0))
        return makeError(ErrorCode::NotAStore, "is not an object store file.");
    // A file cut short or partly overwritten still has a good header; reading
    // it would fail later, in the middle of the app's work. Check it whole now.
    if (!fresh) {
        if (auto problem = quickCheckProblem(m_db))
            return makeError(ErrorCode::Damaged, "is damaged: " + *problem + ".");
    }
    // This is checked before anything is written, so a file from a newer schema stays untouched.
    if (std::uint64_t(userVersion.value) > config.schemaVersion) {
        return makeError(ErrorCode::SchemaVersionNewer,
            "was written with schema version " + std::to_string(userVersion.value) + ", newer than this app's version "
                + std::to_string(config.schemaVersion) + ". It has been left as it is.");
    }
    bool needsMigration = !fresh && std::uint64_t(userVersion.value) < config.schemaVersion;
    // Deleting applies only to a writable file on disk. The -wal, -shm and -journal siblings are
    // removed too, so no leftover journal is applied to the new file. openFile then runs again
    // from the start with the file gone.
    if (needsMigration && config.deleteIfMigrationNeeded && !config.inMemoryIdentifier && !config.readOnly) {
        m_connection.reset();
        m_db = nullptr;
        std::error_code ec;
        for (const char* suffix : { "", "-wal", "-shm", "-journal" })
            std::filesystem::remove(m_path.string() + suffix, ec);
        return openFile();
    }

    if (!config.readOnly) {
        if (!m_connection->makeDurable())
            return sqliteError(ErrorCode::FileAccess, "be set up");
    }

    bool migrated = false;
    if (auto prepared = prepareSchema(migrated); !prepared)
        return prepared;

    // Sizes come from page counts. For example, 1000 pages of 4096 bytes with 250 free give
    // totalBytes 4096000 and usedBytes 3072000. VACUUM runs only after prepareSchema has
    // committed, since it cannot run inside a transaction.
    if (config.shouldCompactOnLaunch && !config.readOnly && !config.inMemoryIdentifier) {
        auto pageSize = m_connection->queryInteger("PRAGMA page_size").value;
        auto pages = m_connection->queryInteger("PRAGMA page_count").value;
        auto freePages = m_connection->queryInteger("PRAGMA freelist_count").value;
        if (config.shouldCompactOnLaunch(std::uint64_t(pages * pageSize), std::uint64_t((pages - freePages) * pageSize)))
            exec("VACUUM");
    }

    // This statement is prepared as persistent and kept outside the statement cache, because it is
    // stepped on each version check for the database's whole life.
    if (sqlite3_prepare_v3(m_db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &m_dataVersionStatement, nullptr) != SQLITE_OK)
        return sqliteError(ErrorCode::FileAccess, "be read");
    // Records the current data_version, so that later checks raise m_version only when it moves.
    checkDataVersion();
    return Foundation::Nothing {};
}

// Resolves the configured types. Then, in one transaction, it creates missing tables, adds columns
// when migrating, checks each existing column's type and nullability, creates indexes, runs the
// migration block and stamps application_id and user_version. Any failure rolls the whole
// transaction back, so a file is either fully set up at the new version or left as it was.
// migrated tells the caller whether an older file was upgraded.
Foundation::VoidResult Database::prepareSchema(bool& migrated)
{
    const auto& config = m_configuration;
    if (config.objectTypes) {
        for (auto& name : *config.objectTypes) {
            auto* schema = ObjectSchema::find(name);
            // An unknown name in objectTypes is a programming error, not a problem with the file.
            QS_CHECK(schema, "Object store configured with an unknown record type: " + name);
            m_types.push_back(schema);
        }
    } else {
        m_types = ObjectSchema::all();
    }

    // IMMEDIATE takes the write lock at once, so two processes opening the same new file cannot
    // both create its tables. A read-only open takes no lock and only checks.
    if (!config.readOnly && !exec("BEGIN IMMEDIATE"))
        return sqliteError(ErrorCode::FileAccess, "be set up");
    // Every failure after BEGIN returns through fail, so the lock is released and nothing
    // half-done is kept.
    auto fail = [&](Foundation::Error error) -> Foundation::VoidResult {
        if (!config.readOnly)
            exec("ROLLBACK");
        return error;
    };

    // Read again under the write lock: another process may have set the file up meanwhile.
    auto applicationID = m_connection->queryInteger("PRAGMA application_id").value;
    auto oldVersion = std::uint64_t(m_connection->queryInteger("PRAGMA user_version").value);
    if (oldVersion > config.schemaVersion)
        return fail(makeError(ErrorCode::SchemaVersionNewer, "was written with a newer schema version (" + std::to_string(oldVersion) + ")."));
    bool fresh = applicationID == 0;
    migrated = !fresh && oldVersion < config.schemaVersion;
    // A read-only open needs a file that is already set up at the current version, since setting
    // up or migrating means writing.
    if (config.readOnly && (fresh || migrated))
        return fail(makeError(ErrorCode::MigrationRequired, "cannot be opened read-only: it needs setting up or migrating."));

    for (auto* schema : m_types) {
        struct Column {
            std::string name, type;
            bool notNull;
        };
        std::vector<Column> columns;
        sqlite3_stmt* info = nullptr;
        std::string infoSQL = "PRAGMA table_info(" + quotedIdentifier(schema->className) + ")";
        if (sqlite3_prepare_v2(m_db, infoSQL.c_str(), -1, &info, nullptr) != SQLITE_OK)
            return fail(sqliteError(ErrorCode::FileAccess, "be read"));
        while (sqlite3_step(info) == SQLITE_ROW) {
            columns.push_back({ reinterpret_cast<const char*>(sqlite3_column_text(info, 1)),
                reinterpret_cast<const char*>(sqlite3_column_text(info, 2)), sqlite3_column_int(info, 3) != 0 });
        }
        sqlite3_finalize(info);

        if (columns.empty()) {
            if (config.readOnly)
                return fail(makeError(ErrorCode::MigrationRequired, "has no table for " + schema->className + "."));
            // AUTOINCREMENT keeps the ID of a deleted record from being reused, so an old record's
            // ID never points at a newer record.
            std::string sql = "CREATE TABLE " + quotedIdentifier(schema->className) + " (" + IDColumn + " INTEGER PRIMARY KEY AUTOINCREMENT";
            for (auto& property : schema->properties)
                sql += ", " + columnDefinition(property);
            if (!exec(sql + ")"))
                return fail(sqliteError(ErrorCode::FileAccess, "be set up"));
            // A new table has exactly the schema's columns, so no check follows for it.
            continue;
        }
        for (auto& property : schema->properties) {
            auto column = std::find_if(columns.begin(), columns.end(), [&](auto& c) { return c.name == property.name; });
            // A missing column is added only when the schema version was raised. Otherwise the
            // change is refused instead of silently altering the file.
            if (column == columns.end()) {
                if (!migrated) {
                    return fail(makeError(ErrorCode::MigrationRequired,
                        "needs a migration: property '" + property.name + "' of " + schema->className
                            + " was added without raising the schema version."));
                }
                if (!exec("ALTER TABLE " + quotedIdentifier(schema->className) + " ADD COLUMN " + columnDefinition(property)))
                    return fail(sqliteError(ErrorCode::FileAccess, "be migrated"));
                continue;
            }
            // Comparing notNull with optional catches both directions: a NOT NULL column for an
            // optional property, and a nullable column for a required one. Columns the schema no
            // longer has are left in place.
            if (column->type != columnType(property.type) || column->notNull == property.optional) {
                return fail(makeError(ErrorCode::MigrationRequired,
                    "needs a migration: property '" + property.name + "' of " + schema->className + " changed its type."));
            }
        }
    }
    // A read-only open stops here, since indexes and version stamps would mean writing and no
    // transaction was begun.
    if (config.readOnly)
        return Foundation::Nothing {};

    // Indexes change no stored value: a file without them (an older one) gets
    // them here, and a reader that knows none still reads the file.
    for (auto* schema : m_types) {
        for (auto& property : schema->properties) {
            if (!property.indexed)
                continue;
            if (!exec("CREATE INDEX IF NOT EXISTS " + quotedIdentifier(schema->className + "_" + property.name) + " ON " + quotedIdentifier(schema->className)
                    + " (" + quotedIdentifier(property.name) + ")"))
                return fail(sqliteError(ErrorCode::FileAccess, "be set up"));
        }
    }

    // The block runs inside the same transaction, after the tables have their new columns, so
    // whatever it writes commits or rolls back together with the schema change.
    if (migrated && config.migrationBlock) {
        Migration migration(oldVersion, config.schemaVersion);
        config.migrationBlock(migration, oldVersion);
    }
    // The id and version are stamped last, so a failure before COMMIT leaves the file at its old
    // version.
    if (!exec("PRAGMA application_id = " + std::to_string(StoreApplicationID))
        || !exec("PRAGMA user_version = " + std::to_string(config.schemaVersion)) || !exec("COMMIT"))
        return fail(sqliteError(ErrorCode::FileAccess, "be set up"));
    return Foundation::Nothing {};
}

void Database::checkHoldsType(const ObjectSchema& schema) const
{
    checkThread();
    QS_CHECK(std::find(m_types.begin(), m_types.end(), &schema) != m_types.end(),
        "Stored record type '" + schema.className + "' is not part of this store's configuration");
}

// Statements are prepared once per type and kept for the database's life. The type check runs only
// on the first call for a type. For properties a and b the insert is "INSERT INTO T (a, b) VALUES
// (?, ?)". The ID is left out of the column list, so selectByID returns the properties in schema
// order.
Database::Table& Database::table(const ObjectSchema& schema)
{
    if (auto it = m_tables.find(&schema); it != m_tables.end())
        return *it->second;
    checkHoldsType(schema);
    auto table = std::make_unique<Table>();
    table->schema = &schema;
    std::string columns, placeholders;
    for (auto& property : schema.properties) {
        columns += (columns.empty() ? "" : ", ") + quotedIdentifier(property.name);
        placeholders += placeholders.empty() ? "?" : ", ?";
    }
    auto name = quotedIdentifier(schema.className);
    table->insert = cachedStatement("INSERT INTO " + name + " (" + columns + ") VALUES (" + placeholders + ")");
    table->selectByID = cachedStatement("SELECT " + columns + " FROM " + name + " WHERE " + IDColumn + " = ?");
    table->deleteByID = cachedStatement("DELETE FROM " + name + " WHERE " + IDColumn + " = ?");
    // Filled on first use by updateProperty.
    table->updates.resize(schema.properties.size(), nullptr);
    return *(m_tables[&schema] = std::move(table));
}

// MARK: Write transactions

bool Database::isInWriteTransaction() const
{
    checkThread();
    return m_writeDepth > 0;
}

// The outermost begin ends any read snapshot first, because BEGIN inside an open transaction
// fails. Nested begins become savepoints named by depth: the second begin makes objectstore_1 and
// the third makes objectstore_2.
Foundation::VoidResult Database::beginWrite()
{
    checkThread();
    QS_CHECK(!m_configuration.readOnly, "Cannot write to an object store opened read-only");
    if (m_writeDepth == 0) {
        endReadSnapshot();
        if (!exec("BEGIN IMMEDIATE"))
            return sqliteError(ErrorCode::WriteFailed, "begin a write transaction");
        // A failure held from an earlier, cancelled transaction must not fail this one.
        m_transactionError.reset();
        // The depth is raised before refresh, so that refresh only re-reads data_version and does
        // not try to end a snapshot.
        ++m_writeDepth;
        // Pick up what other connections committed before this transaction.
        refresh();
        return Foundation::Nothing {};
    }
    if (!exec("SAVEPOINT objectstore_" + std::to_string(m_writeDepth)))
        return sqliteError(ErrorCode::WriteFailed, "begin a write transaction");
    ++m_writeDepth;
    return Foundation::Nothing {};
}

// An inner commit releases its savepoint and reports a held failure without rolling back. Only the
// outermost commit rolls the whole transaction back on a held failure, so one failed add fails the
// whole write. At depth 2, the savepoint released is objectstore_1.
Foundation::VoidResult Database::commitWrite()
{
    checkThread();
    QS_CHECK(m_writeDepth > 0, "commitWrite() without a write transaction");
    if (m_writeDepth > 1) {
        --m_writeDepth;
        exec("RELEASE objectstore_" + std::to_string(m_writeDepth));
        if (m_transactionError)
            return *m_transactionError;
        return Foundation::Nothing {};
    }
    m_writeDepth = 0;
    if (m_transactionError) {
        exec("ROLLBACK");
        // m_version is raised because records and cached ID lists may hold values from the writes
        // that were undone.
        ++m_version;
        auto error = std::move(*m_transactionError);
        m_transactionError.reset();
        return error;
    }
    if (!exec("COMMIT")) {
        auto error = sqliteError(ErrorCode::WriteFailed, "commit a write transaction");
        // A failed COMMIT can leave the transaction open, for example when the database is busy.
        // It is rolled back only in that case, since ROLLBACK with no transaction open fails.
        if (!sqlite3_get_autocommit(m_db))
            exec("ROLLBACK");
        ++m_version;
        return error;
    }
    return Foundation::Nothing {};
}

// Undoes only the innermost level. ROLLBACK TO undoes the savepoint's changes but keeps the
// savepoint, so RELEASE then removes it. A held failure survives an inner cancel and still fails
// the outer commit.
void Database::cancelWrite()
{
    checkThread();
    QS_CHECK(m_writeDepth > 0, "cancelWrite() without a write transaction");
    --m_writeDepth;
    if (m_writeDepth > 0) {
        auto name = "objectstore_" + std::to_string(m_writeDepth);
        exec("ROLLBACK TO " + name);
        exec("RELEASE " + name);
    } else {
        exec("ROLLBACK");
        m_transactionError.reset();
    }
    ++m_version;
}

// Keeps only the first failure. The message is built now, while sqlite3_errmsg still describes it.
// The write methods carry on, and the failure is reported by the outermost commit.
void Database::noteWriteFailure(const std::string& action)
{
    if (!m_transactionError)
        m_transactionError = sqliteError(ErrorCode::WriteFailed, action);
}

void Database::addObject(const std::shared_ptr<Object>& record, const ObjectSchema& schema, UpdatePolicy)
{
    checkThread();
    QS_CHECK(record != nullptr, "Cannot add a null record");
    QS_CHECK(m_writeDepth > 0, "Cannot add a record outside a write transaction");
    // A record already in this store is left as it is, and nothing is written.
    if (record->m_database) {
        QS_CHECK(record->m_database.get() == this, "Cannot add a record that belongs to another object store");
        QS_CHECK(!record->isInvalidated(), "Cannot add a record that has been deleted");
        return;
    }
    auto& t = table(schema);
    StatementScope scope { t.insert };
    SQLite::Bindings bindings(t.insert);
    // Values are bound in m_properties order, which has to match the schema's property order used
    // by the INSERT.
    for (auto* property : record->m_properties)
        bindValue(bindings, property->storedValue());
    // On failure the record stays unmanaged, and the failure is reported at commit.
    if (!bindings.ok() || sqlite3_step(t.insert) != SQLITE_DONE) {
        noteWriteFailure("add a " + schema.className);
        return;
    }
    record->m_database = shared_from_this();
    record->m_schema = &schema;
    record->m_objectID = sqlite3_last_insert_rowid(m_db);
    // Stamps the record with the new version, since its values are exactly what was just written.
    record->m_readVersion = ++m_version;
}

void Database::deleteObject(const std::shared_ptr<Object>& record)
{
    checkThread();
    QS_CHECK(record != nullptr && record->m_database.get() == this, "Can only delete a record from the object store it belongs to");
    QS_CHECK(m_writeDepth > 0, "Cannot delete a record outside a write transaction");
    QS_CHECK(!record->isInvalidated(), "Cannot delete a record that has already been deleted");
    auto& t = table(*record->m_schema);
    StatementScope scope { t.deleteByID };
    if (!SQLite::Bindings(t.deleteByID).integer(record->m_objectID).ok() || sqlite3_step(t.deleteByID) != SQLITE_DONE) {
        noteWriteFailure("delete a " + record->m_schema->className);
        return;
    }
    // The record is marked deleted only once the DELETE has run.
    record->m_invalidated = true;
    ++m_version;
}

void Database::updateProperty(Object& record, std::size_t index, const StoredValue& value)
{
    checkThread();
    QS_CHECK(m_writeDepth > 0, "Cannot modify a stored record outside a write transaction");
    record.refreshIfNeeded();
    QS_CHECK(!record.m_invalidated, "Cannot modify a stored record that has been deleted");
    auto& t = table(*record.m_schema);
    // Parameters are the new value and then the record's ID, matching the placeholders of the
    // UPDATE built here.
    auto& statement = t.updates[index];
    if (!statement) {
        statement = cachedStatement("UPDATE " + quotedIdentifier(record.m_schema->className) + " SET "
            + quotedIdentifier(record.m_schema->properties[index].name) + " = ? WHERE " + IDColumn + " = ?");
    }
    StatementScope scope { statement };
    SQLite::Bindings bindings(statement);
    bindValue(bindings, value);
    bindings.integer(record.m_objectID);
    if (!bindings.ok() || sqlite3_step(statement) != SQLITE_DONE) {
        noteWriteFailure("change a " + record.m_schema->className);
        return;
    }
    record.m_readVersion = ++m_version;
}

// MARK: Reading

void Database::refresh()
{
    // Outside a write transaction this drops the pinned snapshot, so the next read sees other
    // connections' commits. Inside one it only re-reads data_version.
    checkThread();
    if (m_writeDepth == 0)
        endReadSnapshot();
    checkDataVersion();
}

void Database::checkDataVersion()
{
    StatementScope scope { m_dataVersionStatement };
    if (sqlite3_step(m_dataVersionStatement) != SQLITE_ROW)
        return;
    auto dataVersion = sqlite3_column_int64(m_dataVersionStatement, 0);
    if (dataVersion != m_lastDataVersion) {
        m_lastDataVersion = dataVersion;
        ++m_version;
    }
}

std::uint64_t Database::currentVersion()
{
    checkThread();
    // Inside a write transaction or a read snapshot nobody else's commits show.
    if (m_writeDepth > 0 || m_snapshotOpen)
        return m_version;
    // Off the main thread, each call checks data_version on its own.
    if (!m_pinsSnapshots) {
        checkDataVersion();
        return m_version;
    }
    // On the main thread reads share one snapshot until the run loop's current
    // pass ends: one lock for all the reads of a pass instead of one per
    // statement, and a consistent view while a screen reads the store.
    if (!exec("BEGIN")) {
        checkDataVersion();
        return m_version;
    }
    m_snapshotOpen = true;
    checkDataVersion();
    // The snapshot is ended by a task queued on the main queue, which runs after the current pass.
    // The weak capture lets a database released before then close without that task.
    Foundation::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto database = weak.lock())
            database->endReadSnapshot();
    });
    return m_version;
}

void Database::endReadSnapshot()
{
    // COMMIT is never issued while a write transaction is open, since it would commit that write.
    if (!m_snapshotOpen || m_writeDepth > 0)
        return;
    exec("COMMIT");
    m_snapshotOpen = false;
}

// The version is read before the row, so the record is stamped with the version its values came
// from. A missing row marks the record deleted. Columns are read by position, in the schema order
// of selectByID's column list.
bool Database::reload(const Object& record)
{
    checkThread();
    auto version = m_version;
    auto& t = table(*record.m_schema);
    StatementScope scope { t.selectByID };
    if (!SQLite::Bindings(t.selectByID).integer(record.m_objectID).ok() || sqlite3_step(t.selectByID) != SQLITE_ROW) {
        record.m_invalidated = true;
        return false;
    }
    int column = 0;
    for (auto* property : record.m_properties) {
        property->loadStoredValue(columnValue(t.selectByID, column, property->type()));
        ++column;
    }
    record.m_readVersion = version;
    return true;
}

// Always returns a record. When no row has this ID, the record is marked invalidated instead, and
// storedObject turns that into null.
std::shared_ptr<Object> Database::objectWithID(const ObjectSchema& schema, std::int64_t id)
{
    auto record = schema.make();
    record->m_database = shared_from_this();
    record->m_schema = &schema;
    record->m_objectID = id;
    reload(*record);
    return record;
}

std::shared_ptr<Object> Database::storedObject(const ObjectSchema& schema, std::int64_t id)
{
    checkHoldsType(schema);
    // Opens the main thread's snapshot, or re-reads data_version, before the row is read.
    currentVersion();
    table(schema);
    auto record = objectWithID(schema, id);
    return record->m_invalidated ? nullptr : record;
}

// With an equality on property 0 and a descending sort on property 1, this gives "SELECT cols FROM
// T WHERE p0 IS ? ORDER BY p1 DESC, id DESC", and with no sort "ORDER BY id". IS is used so that
// an empty value matches NULL columns. The ID always ends the order, in the sort's direction, so
// records with equal sort values keep a fixed order.
std::string Database::selectSQL(const Query& query, const char* columns, bool limitOne) const
{
    std::string sql = std::string("SELECT ") + columns + " FROM " + quotedIdentifier(query.schema->className);
    for (std::size_t i = 0; i < query.equalities.size(); ++i) {
        sql += i == 0 ? " WHERE " : " AND ";
        sql += quotedIdentifier(query.schema->properties[query.equalities[i].first].name) + " IS ?";
    }
    sql += " ORDER BY ";
    const char* direction = "";
    if (query.sort) {
        direction = query.sort->second == SortOrder::Descending ? " DESC" : "";
        sql += quotedIdentifier(query.schema->properties[query.sort->first].name) + direction + ", ";
    }
    sql += std::string(IDColumn) + direction;
    if (limitOne)
        sql += " LIMIT 1";
    return sql;
}

// ID lists are cached per query key and dropped all at once when the version moves, so any local
// write or outside commit makes them stale. The key is built from the class, each equality (as
// "|=", the property index, ":" and the value's part) and the sort (as "|^", the index and "a" or
// "d"). Callers get a shared_ptr, so a list they hold stays valid after the cache is cleared.
std::shared_ptr<const std::vector<std::int64_t>> Database::objectIDs(const Query& query)
{
    auto version = currentVersion();
    if (version != m_idCacheVersion) {
        m_idCache.clear();
        m_idCacheVersion = version;
    }
    std::string key = query.schema->className;
    for (auto& [index, value] : query.equalities) {
        key += "|=" + std::to_string(index) + ":";
        appendKey(key, value);
    }
    if (query.sort)
        key += "|^" + std::to_string(query.sort->first) + (query.sort->second == SortOrder::Descending ? "d" : "a");
    if (auto it = m_idCache.find(key); it != m_idCache.end())
        return it->second;

    table(*query.schema);
    auto* statement = cachedStatement(selectSQL(query, IDColumn, false));
    StatementScope scope { statement };
    auto ids = std::make_shared<std::vector<std::int64_t>>();
    // When a value cannot be bound, no row can match, so an empty list is cached.
    if (bindEqualities(statement, query)) {
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            ids->push_back(sqlite3_column_int64(statement, 0));
        QS_CHECK(rc == SQLITE_DONE, std::string("Object store query failed: ") + sqlite3_errmsg(m_db));
    }
    if (m_idCache.size() >= MaximumCachedQueries)
        m_idCache.clear();
    m_idCache.emplace(std::move(key), ids);
    return ids;
}

// Runs its own LIMIT 1 query rather than using the ID cache, so only one row is read.
std::shared_ptr<Object> ResultsBase::firstObject() const
{
    auto& database = *m_database;
    database.currentVersion();
    database.table(*m_query.schema);
    auto* statement = database.cachedStatement(database.selectSQL(m_query, IDColumn, true));
    std::optional<std::int64_t> id;
    {
        StatementScope scope { statement };
        if (bindEqualities(statement, m_query) && sqlite3_step(statement) == SQLITE_ROW)
            id = sqlite3_column_int64(statement, 0);
    }
    return id ? database.objectWithID(*m_query.schema, *id) : nullptr;
}

// Selects the constant 1 with LIMIT 1. A value that cannot be bound means the results are empty.
bool ResultsBase::isEmpty() const
{
    auto& database = *m_database;
    database.currentVersion();
    database.table(*m_query.schema);
    auto* statement = database.cachedStatement(database.selectSQL(m_query, "1", true));
    StatementScope scope { statement };
    return !bindEqualities(statement, m_query) || sqlite3_step(statement) != SQLITE_ROW;
}

// Counts the cached ID list, so that objectAt at the same version indexes into the same list.
std::size_t ResultsBase::count() const
{
    return m_database->objectIDs(m_query)->size();
}

std::vector<std::int64_t> ResultsBase::recordIDs() const
{
    return *m_database->objectIDs(m_query);
}

// The index is checked against the list as it stands at the current version.
std::shared_ptr<Object> ResultsBase::objectAt(std::size_t index) const
{
    auto ids = m_database->objectIDs(m_query);
    QS_CHECK(index < ids->size(),
        "Index " + std::to_string(index) + " is out of bounds (must be less than " + std::to_string(ids->size()) + ")");
    return m_database->objectWithID(*m_query.schema, (*ids)[index]);
}

// A new sort replaces any earlier one rather than adding a tie-breaker.
Query ResultsBase::sortedQuery(const std::string& keyPath, SortOrder order) const
{
    Query query = m_query;
    query.sort = std::make_pair(m_query.schema->indexOf(keyPath), order);
    return query;
}

// Filters accumulate as AND conditions. The type check stops a value of another kind from being
// bound against the column.
Query ResultsBase::filteredQuery(const std::string& keyPath, PropertyType type, StoredValue value) const
{
    Query query = m_query;
    auto index = m_query.schema->indexOf(keyPath);
    QS_CHECK(m_query.schema->properties[index].type == type,
        "Property '" + keyPath + "' of " + m_query.schema->className + " is compared with a value of another type");
    query.equalities.emplace_back(index, std::move(value));
    return query;
}

} // namespace ObjectStore

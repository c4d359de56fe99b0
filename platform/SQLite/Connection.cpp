/*
 * Wraps one SQLite connection. Opening first checks that any existing file is a database, and
 * one-shot integer queries report SQLite's status. Prepared statements are cached per SQL text and
 * finalised when the connection is destroyed. Bindings fills parameters in order and stops at the
 * first failure, and StatementScope resets and unbinds a cached statement when it leaves scope so
 * the statement can be reused.
 */
#include "SQLite/Connection.h"

#include "Foundation/Check.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <fstream>

namespace SQLite {

std::unique_ptr<Connection> Connection::open(const std::string& location, OpenMode mode, bool uri, OpenFailure& failure)
{
    // NOMUTEX means SQLite does not serialise access itself, so the connection must not be used by
    // two threads at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    flags |= mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // A URI location is not a plain path, so the filesystem checks are skipped.
    if (uri) {
        flags |= SQLITE_OPEN_URI;
    } else {
        std::filesystem::path path(location);
        std::error_code ec;
        // Parent directories are created only for writing; errors are ignored here and surface
        // from the open call.
        if (mode == OpenMode::ReadWrite && path.has_parent_path())
            std::filesystem::create_directories(path.parent_path(), ec);
        // An existing path that is not a regular file, or is a non-empty file without the SQLite
        // header, fails as SQLITE_NOTADB before SQLite opens it. An empty file passes, and SQLite
        // treats it as a new database.
        if (std::filesystem::exists(path, ec)
            && (!std::filesystem::is_regular_file(path, ec) || (std::filesystem::file_size(path, ec) > 0 && !hasSQLiteHeader(path)))) {
            failure = { SQLITE_NOTADB, "file is not a database" };
            return nullptr;
        }
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(location.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite returns a handle even on most failures, and that handle must be closed; only an
        // allocation failure leaves it null.
        failure = { rc, db ? sqlite3_errmsg(db) : "out of memory" };
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // The connection waits up to 2000 ms for locks held by other connections before reporting
    // busy.
    sqlite3_busy_timeout(db, 2000);
    return std::unique_ptr<Connection>(new Connection(db));
}

Connection::~Connection()
{
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

bool Connection::exec(const std::string& sql)
{
    return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

IntegerAnswer Connection::queryInteger(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK)
        return { rc, 0 };
    rc = sqlite3_step(statement);
    std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    // Both ROW and DONE count as success. A query that yields no row reports SQLITE_OK with the
    // value 0.
    return { rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc, value };
}

sqlite3_stmt* Connection::cachedStatement(const std::string& sql)
{
    if (auto it = m_statements.find(sql); it != m_statements.end())
        return it->second;
    sqlite3_stmt* statement = nullptr;
    // Statements are keyed by their full SQL text, so text differing only in spacing is prepared
    // again. A PERSISTENT statement lives until the destructor finalises it.
    int rc = sqlite3_prepare_v3(m_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    QS_CHECK(rc == SQLITE_OK, std::string("SQLite statement could not be prepared: ") + sqlite3_errmsg(m_db));
    m_statements.emplace(sql, statement);
    return statement;
}

std::string Connection::errorMessage() const
{
    return sqlite3_errmsg(m_db);
}

bool Connection::makeDurable()
{
    // Because of the &&, synchronous is set only if WAL mode succeeded, and the first failure
    // returns false.
    return exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=FULL");
}

bool hasSQLiteHeader(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::array<char, 16> header {};
    file.read(header.data(), header.size());
    // The 16 bytes include the literal's terminating NUL. A file shorter than 16 bytes is never
    // treated as having the header.
    return file.gcount() == 16 && std::memcmp(header.data(), "SQLite format 3", 16) == 0;
}

// Embedded quotes are doubled, so a"b becomes "a""b".
std::string quotedIdentifier(const std::string& identifier)
{
    std::string result = "\"";
    for (char c : identifier) {
        if (c == '"')
            result += '"';
        result += c;
    }
    return result + '"';
}

Bindings& Bindings::note(int rc)
{
    // The index advances after every bind, so successive calls fill parameters 1, 2, 3 and so on.
    m_rc = rc;
    ++m_index;
    return *this;
}

// After a failure nothing more is bound: a later bind that succeeds would
// clear the connection's error, and with it SQLite's reason.
Bindings& Bindings::text(std::string_view text)
{
    if (!ok())
        return *this;
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer need not outlive the
    // bind.
    return note(sqlite3_bind_text64(m_statement, m_index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Bindings& Bindings::blob(const std::uint8_t* bytes, std::size_t size)
{
    if (!ok())
        return *this;
    // An empty blob is bound as a zero-length blob rather than NULL, and bytes may then be null.
    if (size == 0)
        return note(sqlite3_bind_zeroblob(m_statement, m_index, 0));
    return note(sqlite3_bind_blob64(m_statement, m_index, bytes, size, SQLITE_TRANSIENT));
}

Bindings& Bindings::integer(std::int64_t value)
{
    if (!ok())
        return *this;
    return note(sqlite3_bind_int64(m_statement, m_index, value));
}

Bindings& Bindings::real(double value)
{
    if (!ok())
        return *this;
    return note(sqlite3_bind_double(m_statement, m_index, value));
}

Bindings& Bindings::null()
{
    if (!ok())
        return *this;
    return note(sqlite3_bind_null(m_statement, m_index));
}

StatementScope::~StatementScope()
{
    // The reset comes first, then the unbinding, so the next user of the cached statement starts
    // with no leftover parameters.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

} // namespace SQLite

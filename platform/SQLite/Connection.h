// SQLite::Connection: one open SQLite database file, set up the way every
// store of this system keeps its files (the object store, Core Data stores).
//
// open() refuses, before SQLite touches it, an existing non-empty file that is
// not an SQLite database, so a foreign file is never written to.
// makeDurable() switches the file to WAL mode with full synchronisation: a
// transaction whose COMMIT returned survives a crash or a power cut.
// Statements prepared through cachedStatement() live as long as the
// connection.
//
// Thread: a connection is not synchronised; its owner serialises use (one
// thread, or a lock of its own).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace SQLite {

enum class OpenMode { ReadWrite, ReadOnly };

// SQLite's result code and message for a failed open; code is SQLITE_NOTADB
// for a file that is not a database.
struct OpenFailure {
    int code;
    std::string message;
};

struct IntegerAnswer {
    int rc;             // SQLITE_OK or the failure's code
    std::int64_t value; // 0 when there was no row
};

class Connection {
public:
    // Opens `location` (a path, or an SQLite URI when `uri` is set),
    // creating the file and its folder for ReadWrite.
    static std::unique_ptr<Connection> open(const std::string& location, OpenMode, bool uri, OpenFailure& failure);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_db; }
    bool exec(const std::string& sql);
    IntegerAnswer queryInteger(const char* sql);
    // Prepared once per SQL text; a statement that does not prepare is a programmer error.
    sqlite3_stmt* cachedStatement(const std::string& sql);
    std::string errorMessage() const;

    // WAL mode with synchronous=FULL.
    bool makeDurable();

private:
    explicit Connection(sqlite3* db) : m_db(db) { }
    sqlite3* m_db;
    std::map<std::string, sqlite3_stmt*> m_statements;
};

// Whether the file begins with SQLite's header ("SQLite format 3").
bool hasSQLiteHeader(const std::filesystem::path&);
// An identifier quoted for SQL ("name", inner quotes doubled).
std::string quotedIdentifier(const std::string& identifier);

// Binds a statement's parameters in order, from the first, and keeps the
// first failure: a value SQLite refuses (longer than the connection's length
// limit, or no memory for it) fails the statement instead of going in as
// NULL. Check ok() before stepping. After a failure nothing more is bound,
// so SQLite's code and message for it stay the connection's (errorMessage())
// until the next call on it.
class Bindings {
public:
    explicit Bindings(sqlite3_stmt* statement) : m_statement(statement) { }

    Bindings& text(std::string_view);
    // An empty blob stays a blob, not NULL.
    Bindings& blob(const std::uint8_t* bytes, std::size_t size);
    Bindings& integer(std::int64_t);
    Bindings& real(double);
    Bindings& null();

    bool ok() const { return m_rc == 0; }
    // SQLITE_OK, or the first failed bind's result code.
    int resultCode() const { return m_rc; }

private:
    Bindings& note(int rc);

    sqlite3_stmt* m_statement;
    int m_index { 1 };
    int m_rc { 0 };
};

// Resets a statement when the scope ends, so it holds no read lock.
struct StatementScope {
    sqlite3_stmt* statement;
    ~StatementScope();
};

} // namespace SQLite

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

// Resets a statement when the scope ends, so it holds no read lock.
struct StatementScope {
    sqlite3_stmt* statement;
    ~StatementScope();
};

} // namespace SQLite

// For benchmarks that set one of the app's stores beside the same statements
// in bare SQLite: one fixture per size, kept for the whole run, and SQLite
// calls that stop the benchmark with SQLite's message when they fail (a
// figure measured on a half-made file would mislead).
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace Benchmarks {

// The fixture of this size, made as Fixture(size) on first use and kept until
// the program ends, so that the store's benchmark and the bare one of a size
// work on the same data.
template<class Fixture>
Fixture& fixtureForSize(std::size_t size)
{
    static std::map<std::size_t, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[size];
    if (!slot)
        slot = std::make_unique<Fixture>(size);
    return *slot;
}

inline void checkSQLite(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        std::abort();
    }
}

inline sqlite3* openSQLite(const std::filesystem::path& file, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
{
    sqlite3* db = nullptr;
    checkSQLite(sqlite3_open_v2(file.c_str(), &db, flags, nullptr), db);
    return db;
}

inline void execSQLite(sqlite3* db, const char* sql)
{
    checkSQLite(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

// A statement kept for many runs.
inline sqlite3_stmt* prepareSQLite(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    checkSQLite(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), db);
    return statement;
}

} // namespace Benchmarks

/*
 * Each helper opens and closes its own connection per call; SQLiteLengthLimit registers an
 * auto-extension that sets the length limit on every connection opened while it lives.
 */
#include "SQLiteFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace QuillTesting {

std::string rawQuery(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string answer = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        int step = sqlite3_step(statement);
        // The column text is taken before sqlite3_finalize, since the pointer it returns is only
        // valid until then.
        const unsigned char* text = step == SQLITE_ROW ? sqlite3_column_text(statement, 0) : nullptr;
        // SQLITE_DONE (no row) gives "", while any other step result leaves "<error>".
        if (step == SQLITE_ROW || step == SQLITE_DONE)
            answer = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return answer;
}

void rawExec(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
        ADD_FAILURE() << (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close(db);
}

namespace {

// The auto-extension has no argument to carry the limit, so the constructor stores it here before
// registering.
int s_lengthLimit = 0;

int applyLengthLimit(sqlite3* db, char**, const void*)
{
    // Runs as each new connection opens.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, s_lengthLimit);
    return SQLITE_OK;
}

} // namespace

SQLiteLengthLimit::SQLiteLengthLimit(int bytes)
{
    s_lengthLimit = bytes;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&applyLengthLimit));
}

SQLiteLengthLimit::~SQLiteLengthLimit()
{
    // Connections opened before this keep the limit they were given.
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&applyLengthLimit));
}

} // namespace QuillTesting

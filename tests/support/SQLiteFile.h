// A look into an SQLite file from outside the code under test, on a
// connection of its own: what the file itself holds, whatever the code keeps
// in memory.
#pragma once

#include <filesystem>
#include <string>

namespace QuillTesting {

// The first column of the first row of a statement, read-only: "" when there
// is no row or the value is null, "<error>" when the statement fails.
std::string rawQuery(const std::filesystem::path& file, const std::string& sql);

// Runs statements that change the file; a failure fails the test.
void rawExec(const std::filesystem::path& file, const std::string& sql);

// While it lives, every SQLite connection opened in this process (the code
// under test's too) refuses text and bytes longer than `bytes`
// (SQLITE_LIMIT_LENGTH), so a test can reach SQLite's refusal of a value
// without gigabytes. One at a time.
class SQLiteLengthLimit {
public:
    explicit SQLiteLengthLimit(int bytes);
    ~SQLiteLengthLimit();
    SQLiteLengthLimit(const SQLiteLengthLimit&) = delete;
    SQLiteLengthLimit& operator=(const SQLiteLengthLimit&) = delete;
};

} // namespace QuillTesting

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

} // namespace QuillTesting

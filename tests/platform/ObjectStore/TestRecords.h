// A record type with one property of each stored kind, for the store's tests.
#pragma once

#include "ObjectStore/Database.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ObjectStoreTesting {

class Note final : public ObjectStore::Object {
public:
    static constexpr std::string_view className = "Note";
    static std::shared_ptr<Note> create() { return std::make_shared<Note>(); }
    static std::shared_ptr<Note> make(std::string text, double created = 0)
    {
        auto note = create();
        note->text = std::move(text);
        note->created = Foundation::Date { created };
        return note;
    }

    ObjectStore::Property<std::optional<Foundation::Data>> blob { this, "blob" };
    ObjectStore::Property<std::optional<std::string>> label { this, "label" };
    ObjectStore::Property<std::string> text { this, "text" };
    ObjectStore::Property<Foundation::Date> created { this, "created", Foundation::Date::now() };
};

inline ObjectStore::Configuration configurationAt(const std::filesystem::path& path, std::uint64_t schemaVersion = 1)
{
    ObjectStore::Configuration configuration;
    configuration.fileURL = path;
    configuration.schemaVersion = schemaVersion;
    return configuration;
}

inline std::shared_ptr<ObjectStore::Database> openStore(const std::filesystem::path& path, std::uint64_t schemaVersion = 1)
{
    auto opened = ObjectStore::Database::open(configurationAt(path, schemaVersion));
    if (!opened)
        ADD_FAILURE() << opened.error().localizedDescription();
    return opened ? opened.value() : nullptr;
}

inline std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), {} };
}

// One value from a bare SQLite connection, to look at the file from outside.
inline std::string rawQuery(const std::filesystem::path& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string result = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        result = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)
            ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
            : "";
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

inline void rawExec(const std::filesystem::path& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
        ADD_FAILURE() << message;
    sqlite3_free(message);
    sqlite3_close(db);
}

} // namespace ObjectStoreTesting

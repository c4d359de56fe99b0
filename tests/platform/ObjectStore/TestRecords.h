// A record type with one property of each stored kind, for the store's tests.
#pragma once

#include "SQLiteFile.h"

#include "ObjectStore/Database.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ObjectStoreTesting {

// Each Property ties itself to the owning Note through `this` and stores under the given key.
// `created` defaults to Date::now() when the object is built, so make() overwrites it with a fixed
// number to keep the value off the clock.
class Note final : public ObjectStore::Object {
public:
    static constexpr std::string_view className = "Note";
    static std::shared_ptr<Note> create() { return std::make_shared<Note>(); }
    // `created` is a plain number wrapped in a Date. For example, make("a") gives a Date of 0
    // rather than the construction time.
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

// Only fileURL and schemaVersion are set, and every other Configuration field keeps its default.
inline ObjectStore::Configuration configurationAt(const std::filesystem::path& path, std::uint64_t schemaVersion = 1)
{
    ObjectStore::Configuration configuration;
    configuration.fileURL = path;
    configuration.schemaVersion = schemaVersion;
    return configuration;
}

// A failed open is reported with ADD_FAILURE, which does not stop the test, and nullptr is
// returned, so callers must check the pointer before using it.
inline std::shared_ptr<ObjectStore::Database> openStore(const std::filesystem::path& path, std::uint64_t schemaVersion = 1)
{
    auto opened = ObjectStore::Database::open(configurationAt(path, schemaVersion));
    if (!opened)
        ADD_FAILURE() << opened.error().localizedDescription();
    return opened ? opened.value() : nullptr;
}

// Binary mode keeps bytes untranslated. If the file is missing, the stream fails and the iterator
// starts at end, giving an empty string.
inline std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), {} };
}

using QuillTesting::rawExec;
using QuillTesting::rawQuery;

} // namespace ObjectStoreTesting

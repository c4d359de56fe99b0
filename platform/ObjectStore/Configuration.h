// Configuration: where and how a Database is opened, and the process's
// default configuration.
//
// The default file is "default.store" in the data directory
// (Foundation::Paths::dataDirectory()). The schema version is kept in the file;
// opening a file of an older version runs the migration step, a file of a
// newer version is refused. Value type; the process default is guarded by a
// lock and may be read and replaced from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ObjectStore {

class Migration;

struct Configuration {
    using MigrationBlock = std::function<void(Migration&, std::uint64_t oldSchemaVersion)>;
    // Called with the file's size and the bytes in use; true compacts the file on opening.
    using CompactionRule = std::function<bool(std::uint64_t totalBytes, std::uint64_t usedBytes)>;

    std::filesystem::path fileURL = defaultFileURL();
    // A store that lives in memory only, shared by every Database opened with the
    // same identifier in the process; when set, fileURL is not used.
    std::optional<std::string> inMemoryIdentifier;
    // Stores are never encrypted here: a configuration with a key is refused on
    // opening rather than written in the clear.
    std::optional<std::vector<std::uint8_t>> encryptionKey;
    bool readOnly = false;
    std::uint64_t schemaVersion = 0;
    MigrationBlock migrationBlock;
    // Instead of migrating an older file, delete it and start empty.
    bool deleteIfMigrationNeeded = false;
    CompactionRule shouldCompactOnLaunch;
    // The record types this store holds; none means every registered type.
    std::optional<std::vector<std::string>> objectTypes;
    // A store file copied to fileURL when there is no file there yet.
    std::optional<std::filesystem::path> seedFilePath;

    static std::filesystem::path defaultFileURL();

    static Configuration defaultConfiguration();
    static void setDefaultConfiguration(Configuration);
};

} // namespace ObjectStore

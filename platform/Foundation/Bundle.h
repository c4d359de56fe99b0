// Bundle: the app's resources folder, its information property list and its
// localisation tables.
//
// The main bundle's folder is, in order: $QUILLSCOPE_RESOURCES; else
// share/quillscope next to the installed binary (<prefix>/bin/quillscope ->
// <prefix>/share/quillscope); else the source tree's Quillscope/Resources.
// infoDictionary() is Info.plist from that folder (empty when it is absent or
// damaged). Strings tables are <language>.lproj/<table>.strings in the usual
// `"key" = "value";` syntax, looked up in the user's languages (from
// LANGUAGE, LC_ALL, LC_MESSAGES, LANG), then English, then Base; a key found
// nowhere comes back as the value given, or the key itself.
//
// Thread-safe: tables are read once, on first use, under a lock. A bundle
// never writes to its folder.
#pragma once

#include "Foundation/Value.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Foundation {

class Bundle {
public:
    static Bundle& main();
    // A bundle over any folder (tests, nested bundles).
    static std::shared_ptr<Bundle> make(std::filesystem::path resourceFolder);

    const std::filesystem::path& resourcePath() const { return m_resourcePath; }
    const Value::Dictionary& infoDictionary() const;
    const Value* objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> bundleIdentifier() const;

    // "name" + "." + type (or name alone when type is empty), in the folder,
    // then in the subdirectory when given, then in the preferred .lproj
    // folders. nullopt when no such file exists.
    std::optional<std::filesystem::path> path(const std::string& resource, const std::string& type,
                                              const std::string& subdirectory = {}) const;

    // The preferred localisations among those the bundle has, best first.
    std::vector<std::string> preferredLocalizations() const;
    std::string localizedString(const std::string& key, const std::string& value = {},
                                const std::string& table = {}) const;

    // Parses a .strings file's text: `"key" = "value";` pairs with \" \\ \n \t
    // \r and \Uxxxx escapes, /* */ and // comments. A malformed entry ends the
    // parse; the entries before it are kept.
    static std::map<std::string, std::string> parseStringsFile(std::string_view text);

    explicit Bundle(std::filesystem::path resourceFolder);

private:
    using Table = std::map<std::string, std::string>;
    const Table& table(const std::string& localization, const std::string& name) const;

    std::filesystem::path m_resourcePath;
    mutable std::mutex m_mutex;
    mutable std::optional<Value::Dictionary> m_info;
    mutable std::map<std::string, Table> m_tables;
    mutable std::optional<std::vector<std::string>> m_localizations;
};

// The app's NSLocalizedString: the main bundle's "Localizable" table.
std::string NSLocalizedString(const std::string& key, const std::string& comment = {});

} // namespace Foundation

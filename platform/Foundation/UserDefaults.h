// UserDefaults: the app's preferences, kept as a property list in the config
// directory (Paths::configDirectory()/preferences.plist).
//
// Reads look at the stored values, then at the registered defaults (kept in
// memory only). Every change is written at once, atomically (a temporary
// file and a rename), so a crash never leaves half a file and the next
// process sees what this one set.
//
// A file that cannot be read as a dictionary property list does not stop the
// app: it is kept beside the new one as preferences.plist.damaged-<time>, a
// line on standard error says so, and the app starts with empty preferences.
// A failed write leaves the values in memory and says so on standard error.
// Setting a value a property list cannot hold (a null inside) is a
// programmer error and stops the app.
//
// Thread-safe. It does not watch the file for changes by other processes.
#pragma once

#include "Foundation/Value.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Foundation {

class UserDefaults {
public:
    static UserDefaults& standard();
    // Preferences kept in another file (tests, tools).
    static std::shared_ptr<UserDefaults> make(std::filesystem::path file);

    void registerDefaults(const Value::Dictionary&);

    std::optional<Value> objectForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;           // false when absent or not a number/"YES"-like text
    std::int64_t integerForKey(const std::string& key) const; // 0 when absent
    double doubleForKey(const std::string& key) const;       // 0 when absent
    std::optional<std::string> stringForKey(const std::string& key) const; // texts and numbers
    std::optional<Data> dataForKey(const std::string& key) const;
    Value::Dictionary dictionaryRepresentation() const;

    void set(Value value, const std::string& key);  // a null value removes the key
    void removeObjectForKey(const std::string& key);
    // Writes the stored values now; returns whether that worked.
    bool synchronize();

    const std::filesystem::path& filePath() const { return m_file; }

    explicit UserDefaults(std::filesystem::path file);

private:
    void load();
    bool save();
    const Value* lookUp(const std::string& key) const;

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    Value::Dictionary m_values;
    Value::Dictionary m_registered;
};

} // namespace Foundation

/*
 * Keeps preferences loaded from one property-list file together with registered defaults held only
 * in memory. Lookups try stored values first and registered ones second. Each set or remove
 * rewrites the whole stored dictionary as XML while holding the mutex. A file that cannot be read
 * as a dictionary is moved aside, the problem is reported on stderr, and the store starts empty.
 * Typed getters convert strings and numbers loosely and give 0, false or no value when nothing
 * matches.
 */
#include "Foundation/UserDefaults.h"

#include "Foundation/Check.h"
#include "Foundation/DamagedFile.h"
#include "Foundation/Paths.h"
#include "Foundation/PropertyListSerialization.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Foundation {

namespace fs = std::filesystem;

UserDefaults& UserDefaults::standard()
{
    // Allocated once and never deleted, so the standard instance is not destroyed during static
    // destruction.
    static UserDefaults* defaults = new UserDefaults(Paths::configDirectory() / "preferences.plist");
    return *defaults;
}

std::shared_ptr<UserDefaults> UserDefaults::make(fs::path file)
{
    return std::make_shared<UserDefaults>(std::move(file));
}

UserDefaults::UserDefaults(fs::path file)
    : m_file(std::move(file))
{
    load();
}

void UserDefaults::load()
{
    std::error_code error;
    // A missing file gives empty preferences with no message; the first save creates it.
    if (!fs::exists(m_file, error))
        return;
    auto contents = PropertyListSerialization::propertyListFromFile(m_file);
    if (contents && contents.value().asDictionary()) {
        m_values = *contents.value().asDictionary();
        return;
    }
    // There are two failures: the file does not parse, or its top level is not a dictionary.
    std::string reason = contents ? "it does not hold a dictionary" : contents.error().localizedDescription();
    auto kept = moveDamagedFileAside(m_file);
    if (!kept) {
        std::fprintf(stderr, "UserDefaults: the preferences file %s could not be read (%s) and could not be moved aside (%s); "
                             "starting with empty preferences, and the file will be replaced on the next change.\n",
                     m_file.c_str(), reason.c_str(), kept.error().localizedDescription().c_str());
    } else {
        std::fprintf(stderr, "UserDefaults: the preferences file %s could not be read (%s); kept it as %s and started with empty preferences.\n",
                     m_file.c_str(), reason.c_str(), kept.value().c_str());
    }
}

bool UserDefaults::save()
{
    // Called with m_mutex held.
    auto result = PropertyListSerialization::write(Value(m_values), m_file, PropertyListFormat::XML);
    if (!result) {
        std::fprintf(stderr, "UserDefaults: could not save %s: %s\n", m_file.c_str(), result.error().localizedDescription().c_str());
        return false;
    }
    return true;
}

void UserDefaults::registerDefaults(const Value::Dictionary& defaults)
{
    std::lock_guard lock(m_mutex);
    // A later registration replaces an earlier one for the same key.
    for (auto& [key, value] : defaults)
        m_registered.insert_or_assign(key, value);
}

const Value* UserDefaults::lookUp(const std::string& key) const
{
    if (auto it = m_values.find(key); it != m_values.end())
        return &it->second;
    if (auto it = m_registered.find(key); it != m_registered.end())
        return &it->second;
    return nullptr;
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    if (auto* value = lookUp(key))
        return *value;
    return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto* value = lookUp(key);
    if (!value)
        return false;
    if (auto b = value->asBool())
        return *b;
    if (auto* text = value->asString()) {
        // The platform reads "YES"/"true"/non-zero numbers in text as true.
        if (text->empty())
            return false;
        // Text starting with y or t in either case is true, as is text whose leading number is
        // non-zero, so "1.5" is true while "no" and "0" are false.
        char first = char(std::tolower(static_cast<unsigned char>(text->front())));
        return first == 'y' || first == 't' || std::strtod(text->c_str(), nullptr) != 0;
    }
    return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto* value = lookUp(key);
    if (!value)
        return 0;
    if (auto number = value->asInteger())
        return *number;
    if (auto* text = value->asString())
        return std::int64_t(std::strtod(text->c_str(), nullptr));
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto* value = lookUp(key);
    if (!value)
        return 0;
    if (auto number = value->asDouble())
        return *number;
    if (auto* text = value->asString())
        return std::strtod(text->c_str(), nullptr);
    return 0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto* value = lookUp(key);
    if (!value)
        return std::nullopt;
    if (auto* text = value->asString())
        return *text;
    if (value->isBool())
        return *value->asBool() ? "1" : "0";
    if (value->isInteger())
        return std::to_string(*value->asInteger());
    if (value->isReal()) {
        char buffer[32];
        // Fifteen significant digits, so 0.1 prints as "0.1".
        std::snprintf(buffer, sizeof buffer, "%.15g", *value->asDouble());
        return std::string(buffer);
    }
    return std::nullopt;
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto* value = lookUp(key);
    if (value && value->asData())
        return *value->asData();
    return std::nullopt;
}

Value::Dictionary UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    // Registered values are copied first and then overwritten by stored ones, matching the order
    // lookUp uses.
    Value::Dictionary all = m_registered;
    for (auto& [key, value] : m_values)
        all.insert_or_assign(key, value);
    return all;
}

void UserDefaults::set(Value value, const std::string& key)
{
    // Setting a null value removes the key instead of storing it.
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    // One value a property list cannot hold would make every later save fail.
    if (!PropertyListSerialization::data(value))
        fatalError("UserDefaults: attempt to insert a non-property-list value for key " + key);
    std::lock_guard lock(m_mutex);
    m_values.insert_or_assign(key, std::move(value));
    // A failed save is only reported on stderr; the new value stays in memory and goes to the file
    // with the next successful save.
    save();
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    // erase returns the number removed, so removing an absent key skips the write.
    if (m_values.erase(key))
        save();
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    return save();
}

} // namespace Foundation

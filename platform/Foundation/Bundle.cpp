/*
 * Finds an app's resource folder, reads its Info.plist and looks up localised strings in its
 * .lproj tables. Info.plist, the preferred localisations and each strings table are loaded on
 * first use and cached in mutable members under m_mutex, so the const accessors can fill them
 * lazily. localizedString() gets the preferred localisations first, then takes the lock and walks
 * table() across them in order. parseStringsFile() is the only parser of table text and stops at
 * the first malformed entry.
 */
#include "Foundation/Bundle.h"

#include "Foundation/FileData.h"
#include "Foundation/HexDigit.h"
#include "Foundation/PropertyListSerialization.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

#ifndef QUILLSCOPE_SOURCE_RESOURCES
#define QUILLSCOPE_SOURCE_RESOURCES ""
#endif

namespace Foundation {

namespace fs = std::filesystem;

namespace {

fs::path mainResourceFolder()
{
    if (const char* folder = std::getenv("QUILLSCOPE_RESOURCES"); folder && *folder)
        return fs::path(folder);
    std::error_code error;
    // Only where /proc/self/exe exists; otherwise the error skips the installed-folder check.
    auto executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        auto installed = executable.parent_path().parent_path() / "share" / "quillscope";
        if (fs::is_directory(installed, error))
            return installed;
    }
    return fs::path(QUILLSCOPE_SOURCE_RESOURCES);
}

// "de_DE.UTF-8@euro" -> "de-DE"
std::string localizationName(std::string locale)
{
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::replace(locale.begin(), locale.end(), '_', '-');
    return locale;
}

std::vector<std::string> userLanguages()
{
    std::vector<std::string> languages;
    // Adds each name once, followed by its base language; for example, with LANGUAGE "pt_BR:fr"
    // and LANG "de_DE.UTF-8" the list is pt-BR, pt, fr, de-DE, de, en, Base.
    auto add = [&](const std::string& name) {
        if (name.empty() || name == "C" || name == "POSIX")
            return;
        if (std::find(languages.begin(), languages.end(), name) == languages.end())
            languages.push_back(name);
        auto dash = name.find('-');
        if (dash != std::string::npos) {
            auto base = name.substr(0, dash);
            if (std::find(languages.begin(), languages.end(), base) == languages.end())
                languages.push_back(base);
        }
    };
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string text = list;
        size_t start = 0;
        while (start <= text.size()) {
            auto end = text.find(':', start);
            // Empty segments, as in "a::b", become empty names, which add() skips.
            add(localizationName(text.substr(start, end - start)));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    // Only the first of these that is set counts; the later ones are not consulted.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (const char* value = std::getenv(variable); value && *value) {
            add(localizationName(value));
            break;
        }
    }
    add("en");
    add("Base");
    return languages;
}

// Encodes one code point as one to four UTF-8 bytes chosen by its range; for example, U+00E9
// becomes 0xC3 0xA9.
void appendUTF8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

Bundle& Bundle::main()
{
    // Allocated once and never deleted, so the reference stays valid for the rest of the process.
    static Bundle* bundle = new Bundle(mainResourceFolder());
    return *bundle;
}

std::shared_ptr<Bundle> Bundle::make(fs::path resourceFolder)
{
    return std::make_shared<Bundle>(std::move(resourceFolder));
}

Bundle::Bundle(fs::path resourceFolder)
    : m_resourcePath(std::move(resourceFolder))
{
}

const Value::Dictionary& Bundle::infoDictionary() const
{
    std::lock_guard lock(m_mutex);
    if (!m_info) {
        // Emplaced before reading, so a missing or damaged Info.plist leaves an empty dictionary
        // that is not read again.
        m_info.emplace();
        auto info = PropertyListSerialization::propertyListFromFile(m_resourcePath / "Info.plist");
        if (info && info.value().asDictionary())
            m_info = *info.value().asDictionary();
    }
    return *m_info;
}

const Value* Bundle::objectForInfoDictionaryKey(const std::string& key) const
{
    // The lookup happens after infoDictionary() has released the lock; the cached dictionary is
    // never replaced once filled.
    auto& info = infoDictionary();
    auto it = info.find(key);
    return it == info.end() ? nullptr : &it->second;
}

std::optional<std::string> Bundle::bundleIdentifier() const
{
    if (auto* value = objectForInfoDictionaryKey("CFBundleIdentifier"); value && value->asString())
        return *value->asString();
    return std::nullopt;
}

std::optional<fs::path> Bundle::path(const std::string& resource, const std::string& type, const std::string& subdirectory) const
{
    // Names come from the app's code, but keep them inside the bundle anyway.
    auto escapes = [](const std::string& part) { return part.find("..") != std::string::npos || (!part.empty() && part.front() == '/'); };
    // Rejects any part containing ".." or starting with '/', so the path cannot leave the resource
    // folder.
    if (resource.empty() || escapes(resource) || escapes(type) || escapes(subdirectory))
        return std::nullopt;
    // A leading dot on the type is dropped, so ("icon", ".png") and ("icon", "png") both look for
    // "icon.png".
    std::string file = type.empty() ? resource : resource + "." + (type.front() == '.' ? type.substr(1) : type);
    // The plain folder (or its subdirectory) is searched first, then each preferred localisation's
    // .lproj inside that same folder, best first.
    std::vector<fs::path> folders { subdirectory.empty() ? m_resourcePath : m_resourcePath / subdirectory };
    for (auto& localization : preferredLocalizations())
        folders.push_back((subdirectory.empty() ? m_resourcePath : m_resourcePath / subdirectory) / (localization + ".lproj"));
    for (auto& folder : folders) {
        std::error_code error;
        auto candidate = folder / file;
        if (fs::is_regular_file(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> Bundle::preferredLocalizations() const
{
    std::lock_guard lock(m_mutex);
    if (!m_localizations) {
        m_localizations.emplace();
        for (auto& language : userLanguages()) {
            std::error_code error;
            // Languages with no .lproj folder in this bundle are dropped, which keeps the user's
            // order among the rest.
            if (fs::is_directory(m_resourcePath / (language + ".lproj"), error))
                m_localizations->push_back(language);
        }
    }
    // Returned as a copy, so callers can iterate it after the lock is released.
    return *m_localizations;
}

const Bundle::Table& Bundle::table(const std::string& localization, const std::string& name) const
{
    // Called with m_mutex held.
    auto key = localization + "/" + name;
    auto it = m_tables.find(key);
    if (it != m_tables.end())
        return it->second;
    Table entries;
    // A missing or unreadable file gives an empty table, which is cached like any other so it is
    // not read again.
    auto bytes = readFile(m_resourcePath / (localization + ".lproj") / (name + ".strings"));
    if (bytes) {
        auto& data = bytes.value();
        std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        // A UTF-8 byte order mark at the start is removed before parsing.
        if (text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        entries = parseStringsFile(text);
    }
    // std::map keeps references to its elements valid through later insertions, so the reference
    // returned here stays valid.
    return m_tables.emplace(key, std::move(entries)).first->second;
}

std::string Bundle::localizedString(const std::string& key, const std::string& value, const std::string& tableName) const
{
    // Called before taking the lock, because preferredLocalizations() locks m_mutex itself and
    // std::mutex is not recursive.
    auto localizations = preferredLocalizations();
    std::string name = tableName.empty() ? "Localizable" : tableName;
    std::lock_guard lock(m_mutex);
    for (auto& localization : localizations) {
        auto& entries = table(localization, name);
        if (auto it = entries.find(key); it != entries.end())
            return it->second;
    }
    return value.empty() ? key : value;
}

std::map<std::string, std::string> Bundle::parseStringsFile(std::string_view text)
{
    std::map<std::string, std::string> entries;
    size_t i = 0;
    auto skipSpaceAndComments = [&] {
        for (;;) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
            if (text.substr(i, 2) == "/*") {
                auto end = text.find("*/", i + 2);
                // An unterminated block comment consumes the rest of the text.
                i = end == std::string_view::npos ? text.size() : end + 2;
            } else if (text.substr(i, 2) == "//") {
                auto end = text.find('\n', i);
                i = end == std::string_view::npos ? text.size() : end + 1;
            } else {
                return;
            }
        }
    };
    auto quoted = [&]() -> std::optional<std::string> {
        if (i >= text.size() || text[i] != '"')
            return std::nullopt;
        ++i;
        std::string out;
        while (i < text.size() && text[i] != '"') {
            char c = text[i++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= text.size())
                return std::nullopt;
            char escaped = text[i++];
            switch (escaped) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'U':
            case 'u': {
                if (i + 4 > text.size())
                    return std::nullopt;
                uint32_t codePoint = 0;
                for (int k = 0; k < 4; ++k) {
                    int digit = hexDigitValue(text[i++]);
                    if (digit < 0)
                        return std::nullopt;
                    codePoint = codePoint * 16 + uint32_t(digit);
                }
                appendUTF8(out, codePoint);
                break;
            }
            default: out += escaped; break;
            }
        }
        // A string with no closing quote is malformed.
        if (i >= text.size())
            return std::nullopt;
        ++i;
        return out;
    };
    for (;;) {
        skipSpaceAndComments();
        if (i >= text.size())
            break;
        auto key = quoted();
        if (!key)
            break;
        skipSpaceAndComments();
        std::optional<std::string> value;
        if (i < text.size() && text[i] == '=') {
            ++i;
            skipSpaceAndComments();
            value = quoted();
            if (!value)
                break;
            skipSpaceAndComments();
        } else {
            // For example, `"a" = "b"; "c";` gives a→b and c→c.
            value = key; // "key"; alone maps the key to itself
        }
        if (i >= text.size() || text[i] != ';')
            break;
        ++i;
        // A later duplicate key replaces the earlier value.
        entries.insert_or_assign(std::move(*key), std::move(*value));
    }
    return entries;
}

std::string NSLocalizedString(const std::string& key, const std::string&)
{
    // The comment argument is ignored; lookup always uses the main bundle's "Localizable" table
    // with the key as the fallback.
    return Bundle::main().localizedString(key);
}

} // namespace Foundation

/*
 * Parses a remote-configuration document into a dictionary, refusing the whole document only for
 * its size, its JSON or its shape. Also makes the random identifiers the providers use.
 */
#include "AppBackend/RemoteConfigDocument.h"

#include "AppBackend/BackendErrors.h"

#include "Foundation/Console.h"
#include "Foundation/JSONSerialization.h"

#include <random>

namespace AppBackend {

using namespace Foundation;

Result<Value::Dictionary> parseRemoteConfigDocument(std::string_view text, const std::string& source)
{
    // The limit is in bytes (1048576); the message reports it as 1024 KB.
    if (text.size() > maximumRemoteConfigDocumentSize)
        return remoteConfigError("The remote-configuration document from " + source + " is larger than "
                                 + std::to_string(maximumRemoteConfigDocumentSize / 1024) + " KB.");
    auto document = JSONSerialization::jsonObject(text);
    if (!document)
        return remoteConfigError("The remote-configuration document from " + source + " is not valid JSON: "
                                 + document.error().localizedDescription());
    auto* entries = document.value().asDictionary();
    if (!entries)
        return remoteConfigError("The remote-configuration document from " + source + " is not a JSON object of keys and values.");
    // A value no view can read (null, a list, an object) is left out, so its
    // key keeps its default; the other values still count.
    Value::Dictionary values;
    for (auto& [key, value] : *entries) {
        // An entry is kept only when its key is non-empty and its value passes isNumber or
        // isString; each dropped key gets its own log line.
        if (key.empty() || (!value.isNumber() && !value.isString())) {
            systemLog("AppBackend: the remote-configuration document from " + source + " gives \"" + key
                      + "\" a value that is not true/false, a number or a text; that value is left out");
            continue;
        }
        values.emplace(key, value);
    }
    return values;
}

std::string makeRandomIdentifier(std::size_t length)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device; // the kernel's random source on Linux
    // sizeof alphabet counts the closing NUL (63), so picks run from 0 to 61 over the 62 letters
    // and digits.
    std::uniform_int_distribution<int> pick(0, int(sizeof alphabet) - 2);
    std::string identifier;
    identifier.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        identifier += alphabet[pick(device)];
    return identifier;
}

} // namespace AppBackend

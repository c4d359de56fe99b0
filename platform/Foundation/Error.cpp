/*
 * Renders an Error as text in the header's three forms, and prints a fatal error with where it
 * happened before aborting.
 */
#include "Foundation/Error.h"

#include <cstdio>
#include <cstdlib>

namespace Foundation {

std::string Error::localizedDescription() const
{
    if (auto it = userInfo.find(LocalizedDescriptionKey); it != userInfo.end())
        return it->second;
    // With no localised description, domain NSCocoaErrorDomain and code 4 give “The operation
    // couldn’t be completed. (NSCocoaErrorDomain error 4.)”.
    return "The operation couldn’t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

std::string Error::description() const
{
    std::string text = "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription() + "\"";
    if (!userInfo.empty()) {
        text += " UserInfo={";
        bool first = true;
        for (auto& [key, value] : userInfo) {
            text += (first ? "" : ", ") + key + "=" + value;
            first = false;
        }
        text += "}";
    }
    return text;
}

std::string Error::userInfoDescription() const
{
    std::string text = "{\n";
    for (auto& [key, value] : userInfo)
        text += "    " + key + " = \"" + value + "\";\n";
    return text + "}";
}

void fatalError(std::string_view message, const char* file, int line)
{
    // %.*s takes the view's length because the view need not end in a null; the flush gets the
    // message out before abort ends the process.
    std::fprintf(stderr, "Fatal error: %.*s (%s:%d)\n", int(message.size()), message.data(), file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace Foundation

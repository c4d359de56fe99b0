/*
 * Turns the backend options property list into AppOptions and finds where that file lives.
 * fromFile reads the file and requires a dictionary at the top level. fromDictionary then checks
 * PROJECT_ID and the optional SERVER_URL, returning an error whose message names the bad value
 * instead of stopping the app. defaultFile prefers an environment override to the bundled
 * resource.
 */
#include "AppBackend/AppOptions.h"

#include "Foundation/Bundle.h"
#include "Foundation/PropertyListSerialization.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace AppBackend {

using namespace Foundation;

namespace {

Error optionsError(const std::string& what)
{
    return Error::make("AppBackend.OptionsErrorDomain", 1, what);
}

bool isLoopbackHost(const std::string& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

} // namespace

Result<AppOptions> AppOptions::fromDictionary(const Value::Dictionary& dictionary)
{
    AppOptions options;
    auto project = dictionary.find("PROJECT_ID");
    if (project == dictionary.end() || !project->second.asString())
        return optionsError("PROJECT_ID is missing or is not text");
    options.projectID = *project->second.asString();
    // PROJECT_ID must be 1 to 64 letters, digits, '.', '_' or '-', and may not be "." or "..". For
    // example, "my-app_1" passes and "a/b" fails on '/'. Each character goes to isalnum as
    // unsigned char, so bytes above 127 never reach it as negative values.
    bool safe = !options.projectID.empty() && options.projectID.size() <= 64
        && std::all_of(options.projectID.begin(), options.projectID.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '.' || c == '_' || c == '-';
           })
        && options.projectID != "." && options.projectID != "..";
    if (!safe)
        return optionsError("PROJECT_ID \"" + options.projectID + "\" may hold only letters, digits, '.', '_' and '-' (at most 64)");

    if (auto server = dictionary.find("SERVER_URL"); server != dictionary.end()) {
        auto* text = server->second.asString();
        if (!text)
            return optionsError("SERVER_URL is not text");
        // An empty SERVER_URL counts as absent: serverURL stays unset, and App::configure then
        // picks the local provider.
        if (!text->empty()) {
            auto url = URL::withString(*text);
            if (!url || !url->host() || url->host()->empty())
                return optionsError("SERVER_URL \"" + *text + "\" is not a URL with a host");
            auto scheme = url->lowercasedScheme();
            if (scheme != "https" && !(scheme == "http" && isLoopbackHost(*url->host())))
                return optionsError("SERVER_URL \"" + *text + "\" must use https (plain http only on 127.0.0.1, localhost or ::1)");
            if (url->query() || url->fragment())
                return optionsError("SERVER_URL \"" + *text + "\" must not have a query or fragment");
            options.serverURL = *url;
        }
    }
    return options;
}

Result<AppOptions> AppOptions::fromFile(const std::filesystem::path& path)
{
    auto contents = PropertyListSerialization::propertyListFromFile(path);
    if (!contents)
        return contents.error();
    auto* dictionary = contents.value().asDictionary();
    if (!dictionary)
        return optionsError("the file does not hold a dictionary");
    return fromDictionary(*dictionary);
}

std::optional<std::filesystem::path> AppOptions::defaultFile()
{
    // A non-empty QUILLSCOPE_BACKEND_OPTIONS wins even when that path does not exist; an unset or
    // empty value falls back to the bundle's resource.
    if (const char* path = std::getenv("QUILLSCOPE_BACKEND_OPTIONS"); path && *path)
        return std::filesystem::path(path);
    return Bundle::main().path(resourceName, "plist");
}

} // namespace AppBackend

// AppOptions: how the default app is set up, from the options property list
// in the app's resources ("BackendOptions.plist"; $QUILLSCOPE_BACKEND_OPTIONS
// may name another file).
//
// Keys: PROJECT_ID (text, required: letters, digits, '.', '_' and '-', at
// most 64) and SERVER_URL (text, optional: the backend server; absent or
// empty means the embedded local provider). A server must be https, or http
// on the loopback address only, so nothing travels in the clear beyond this
// machine.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/URL.h"
#include "Foundation/Value.h"

#include <filesystem>
#include <optional>
#include <string>

namespace AppBackend {

struct AppOptions {
    std::string projectID;
    std::optional<Foundation::URL> serverURL;

    static constexpr const char* resourceName = "BackendOptions";

    static Foundation::Result<AppOptions> fromDictionary(const Foundation::Value::Dictionary&);
    static Foundation::Result<AppOptions> fromFile(const std::filesystem::path&);
    // The file configure() reads: $QUILLSCOPE_BACKEND_OPTIONS, else the main
    // bundle's BackendOptions.plist (nullopt when the bundle has none).
    static std::optional<std::filesystem::path> defaultFile();
};

} // namespace AppBackend

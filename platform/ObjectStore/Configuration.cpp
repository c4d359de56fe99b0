/*
 * Keeps the process-wide default configuration behind a mutex. Until one is set,
 * defaultConfiguration() returns a freshly default-constructed Configuration.
 */
#include "ObjectStore/Configuration.h"

#include "Foundation/Paths.h"

#include <mutex>

namespace ObjectStore {

namespace {

std::mutex s_defaultMutex;
std::optional<Configuration>& defaultStorage()
{
    static std::optional<Configuration> configuration;
    return configuration;
}

} // namespace

std::filesystem::path Configuration::defaultFileURL()
{
    return Foundation::Paths::dataDirectory() / "default.store";
}

Configuration Configuration::defaultConfiguration()
{
    std::lock_guard lock(s_defaultMutex);
    // A copy is returned, so a caller's changes never reach the stored default.
    if (auto& stored = defaultStorage())
        return *stored;
    return Configuration {};
}

void Configuration::setDefaultConfiguration(Configuration configuration)
{
    std::lock_guard lock(s_defaultMutex);
    defaultStorage() = std::move(configuration);
}

} // namespace ObjectStore

/*
 * Builds the one Config on first use and gives the shared remote-configuration client its fetch
 * time-out and bundled defaults.
 */
#include "Services/Config.h"

#include "AppBackend/RemoteConfig.h"

namespace Quillscope {

Config& Config::shared()
{
    static auto* config = new Config();
    return *config;
}

Config::Config()
    : m_remoteConfig(AppBackend::RemoteConfig::remoteConfig())
{
    AppBackend::RemoteConfigSettings settings;
    settings.fetchTimeout = fetchTimeout;
    m_remoteConfig->setConfigSettings(settings);
    m_remoteConfig->setDefaultsFromPlist(defaultsResource);
}

} // namespace Quillscope

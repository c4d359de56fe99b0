// Config: the configuration reader on the same remote-configuration client.
//
// Made on first use: it gives the client a fresh settings object with a fetch
// time-out of 7 s and registers the defaults of the "ConfigDefaults" property
// list in the app's resources (next to the defaults registered before). It
// never fetches. Callers read "mainTabIndex":
//
//   Config::shared().remoteConfig()->configValue("mainTabIndex").numberValue().asInteger()
//
// One instance per process; any thread.
#pragma once

#include "Foundation/Time.h"

#include <memory>

namespace AppBackend {
class RemoteConfig;
}

namespace Quillscope {

class Config {
public:
    static constexpr Foundation::TimeInterval fetchTimeout = 7;
    static constexpr const char* defaultsResource = "ConfigDefaults";
    static constexpr const char* mainTabIndexKey = "mainTabIndex";

    static Config& shared();

    const std::shared_ptr<AppBackend::RemoteConfig>& remoteConfig() const { return m_remoteConfig; }

private:
    Config();

    std::shared_ptr<AppBackend::RemoteConfig> m_remoteConfig;
};

} // namespace Quillscope

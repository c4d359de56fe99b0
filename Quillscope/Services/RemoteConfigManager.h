// RemoteConfigManager: the app's remote configuration at launch.
//
// start() (once, on the main thread, right after the backend is configured)
// registers the in-app defaults of every RemoteConfigKey, starts one
// fetch-and-activate with a minimum fetch interval of 0, and schedules a
// 1.5 s one-shot timer. Whichever comes first, the fetch's completion (success
// or failure) or the timer, posts "didFetchAndActivate" on the default
// notification centre, once per process, with no object. Observers that
// subscribe later must look at didFetchAndActivate() first.
//
// Main thread only (the client delivers its completion on the main queue).
// The one instance lives as long as the process.
#pragma once

#include "Foundation/Timer.h"

#include <memory>

namespace AppBackend {
class RemoteConfig;
}

namespace Quillscope {

class RemoteConfigManager : public std::enable_shared_from_this<RemoteConfigManager> {
public:
    static constexpr const char* didFetchAndActivateNotification = "didFetchAndActivate";
    static constexpr Foundation::Seconds timeoutInterval { 1.5 };

    static std::shared_ptr<RemoteConfigManager> shared();
    static void start();
    static void setDefaults();

    virtual ~RemoteConfigManager() = default;
    // Posts the notification the first time; later calls do nothing.
    virtual void postDidFetchAndActivate();
    virtual void fetchAndActivate();

    const std::shared_ptr<AppBackend::RemoteConfig>& remoteConfig() const { return m_remoteConfig; }
    bool didFetchAndActivate() const { return m_didFetchAndActivate; }
    const std::shared_ptr<Foundation::Timer>& timeout() const { return m_timeout; }

protected:
    RemoteConfigManager();

private:
    std::shared_ptr<AppBackend::RemoteConfig> m_remoteConfig;
    bool m_didFetchAndActivate { false };
    std::shared_ptr<Foundation::Timer> m_timeout;
};

} // namespace Quillscope

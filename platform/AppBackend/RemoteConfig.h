// RemoteConfig: the remote-configuration client of the default app.
//
// One client per process (remoteConfig()). Reads answer, for a key, the
// activated remote value, else the registered default, else a Static empty
// value. Defaults come from a dictionary or from a property list in the app's
// resources; registering more defaults keeps the earlier ones (a later value
// for the same key wins).
//
// fetchAndActivate asks the provider for the remote document (settings at
// the moment of the call: the fetch time-out; no fetch when the last
// successful one is younger than the minimum fetch interval), and on the main
// queue activates it and calls the completion once. Values are activated as
// the hosted service would: a value of another kind than its default's (the
// text "1" for a Bool) is kept, and the typed views convert it. A failed
// fetch (network, time-out, server error, a document that cannot be read)
// changes nothing: the completion gets the error and the values activated
// before, also in an earlier launch, stay. Activated values and the time of
// the last fetch are kept in <data directory>/AppBackend/remote-config.json,
// written (atomically, in order) on a background queue so that a slow disk
// never delays the completion; the process lets queued writes finish before
// it ends (PendingWrites). A damaged store file is kept beside itself
// (remote-config.json.damaged-<time>, see Foundation/DamagedFile.h), standard
// error says so, and the client starts without activated values.
//
// Calls from any thread (state is under a lock); completions on the main queue.
#pragma once

#include "AppBackend/RemoteConfigValue.h"

#include "Foundation/Date.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/Time.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace AppBackend {

enum class RemoteConfigFetchAndActivateStatus { SuccessFetchedFromRemote, SuccessUsingPreFetchedData, Error };
std::string toString(RemoteConfigFetchAndActivateStatus);

struct RemoteConfigSettings {
    Foundation::TimeInterval minimumFetchInterval = 43200; // 12 hours
    Foundation::TimeInterval fetchTimeout = 60;
};

class RemoteConfig : public std::enable_shared_from_this<RemoteConfig> {
public:
    using FetchAndActivateCompletion = std::function<void(RemoteConfigFetchAndActivateStatus, std::optional<Foundation::Error>)>;

    // The shared client; needs a configured default app.
    static std::shared_ptr<RemoteConfig> remoteConfig();

    void setDefaults(const Foundation::Value::Dictionary&);
    // The property list <fileName>.plist in the app's resources. A missing or
    // unreadable file registers nothing and says so in the system log.
    void setDefaultsFromPlist(const std::string& fileName);

    RemoteConfigSettings configSettings() const;
    void setConfigSettings(RemoteConfigSettings);

    void fetchAndActivate(FetchAndActivateCompletion);

    RemoteConfigValue configValue(const std::string& key) const;
    Foundation::Value::Dictionary activatedValues() const;
    std::optional<Foundation::Date> lastFetchTime() const;

    static std::filesystem::path storeFile();
    // Waits until every activation so far is on disk.
    void waitForPendingWrites();

private:
    RemoteConfig();
    void loadStore();
    void saveStore();
    std::optional<Foundation::Error> activate(Foundation::Value::Dictionary fetched);

    mutable std::mutex m_mutex;
    Foundation::Value::Dictionary m_defaults;
    Foundation::Value::Dictionary m_activated;
    std::optional<Foundation::Date> m_lastFetchTime;
    RemoteConfigSettings m_settings;
    std::shared_ptr<Foundation::DispatchQueue> m_storeQueue;
};

} // namespace AppBackend

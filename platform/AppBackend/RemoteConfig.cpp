/*
 * Keeps the activated remote values, the defaults and the time of the last fetch under one mutex,
 * and answers reads from activated values before defaults. The constructor loads the store file.
 * fetchAndActivate asks the provider; then, on the main queue, activate replaces the values and
 * saveStore queues a snapshot on a serial queue. That queue writes snapshots one at a time in the
 * order queued, and waitForPendingWrites waits on it.
 */
#include "AppBackend/RemoteConfig.h"

#include "AppBackend/App.h"

#include "Foundation/Bundle.h"
#include "Foundation/Console.h"
#include "Foundation/DamagedFile.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/FileData.h"
#include "Foundation/JSONSerialization.h"
#include "Foundation/Paths.h"
#include "Foundation/PendingWrites.h"
#include "Foundation/PropertyListSerialization.h"

#include <cstdio>

namespace AppBackend {

using namespace Foundation;

std::string toString(RemoteConfigFetchAndActivateStatus status)
{
    switch (status) {
    case RemoteConfigFetchAndActivateStatus::SuccessFetchedFromRemote: return "successFetchedFromRemote";
    case RemoteConfigFetchAndActivateStatus::SuccessUsingPreFetchedData: return "successUsingPreFetchedData";
    case RemoteConfigFetchAndActivateStatus::Error: return "error";
    }
    // Reached only for a value outside the three listed statuses.
    return "error";
}

std::shared_ptr<RemoteConfig> RemoteConfig::remoteConfig()
{
    configuredProvider("RemoteConfig");
    // Heap allocated and never deleted, so the client stays valid during static destruction; the
    // store is loaded once, on the first call.
    static auto* client = new std::shared_ptr<RemoteConfig>(new RemoteConfig());
    return *client;
}

RemoteConfig::RemoteConfig()
    : m_storeQueue(DispatchQueue::makeSerial("AppBackend remote-configuration store"))
{
    loadStore();
}

std::filesystem::path RemoteConfig::storeFile()
{
    return Paths::dataDirectory() / "AppBackend" / "remote-config.json";
}

void RemoteConfig::loadStore()
{
    auto file = storeFile();
    std::error_code error;
    // No store file means no activated values and no last fetch time.
    if (!std::filesystem::exists(file, error))
        return;
    auto bytes = readFile(file);
    auto stored = bytes ? JSONSerialization::jsonObject(bytes.value()) : Result<Value>(bytes.error());
    const Value* activated = stored ? stored.value().find("activated") : nullptr;
    // A file that cannot be read, is not JSON or has no activated dictionary is moved aside.
    // lastFetchTime is then also left unset, so the next fetchAndActivate fetches.
    if (!activated || !activated->asDictionary()) {
        // The next activation writes a new file; keep the damaged one for its owner.
        auto kept = moveDamagedFileAside(file);
        if (kept)
            std::fprintf(stderr, "AppBackend: the stored remote configuration %s is damaged; kept it as %s and started without activated values.\n",
                         file.c_str(), kept.value().c_str());
        else
            std::fprintf(stderr, "AppBackend: the stored remote configuration %s is damaged and could not be moved aside (%s); starting without activated values.\n",
                         file.c_str(), kept.error().localizedDescription().c_str());
        return;
    }
    m_activated = *activated->asDictionary();
    // lastFetchTime is stored as seconds since the reference date, the same form saveStore writes.
    // A missing value leaves the client free to fetch at once.
    if (auto* fetched = stored.value().find("lastFetchTime"); fetched && fetched->asDouble())
        m_lastFetchTime = Date { *fetched->asDouble() };
}

void RemoteConfig::saveStore()
{
    // Called with m_mutex held: take a snapshot, write it in order off the main thread.
    Value::Dictionary stored { { "activated", m_activated } };
    if (m_lastFetchTime)
        stored["lastFetchTime"] = m_lastFetchTime->timeIntervalSinceReferenceDate;
    auto text = JSONSerialization::string(Value(stored), JSONWritingOptions::PrettyPrinted);
    if (!text)
        return;
    // The PendingWrites token lives in the block until the write is done, so process exit waits
    // for it. The serial queue keeps an earlier snapshot from overwriting a later one.
    m_storeQueue->async([file = storeFile(), text = std::move(text.value()), pending = PendingWrites::begin()] {
        if (auto saved = writeFileAtomically(file, text); !saved)
            std::fprintf(stderr, "AppBackend: could not keep the remote configuration: %s\n", saved.error().localizedDescription().c_str());
    });
}

void RemoteConfig::waitForPendingWrites()
{
    // An empty block run synchronously on the serial queue returns only after every write queued
    // before it has finished.
    m_storeQueue->sync([] { });
}

void RemoteConfig::setDefaults(const Value::Dictionary& defaults)
{
    std::lock_guard lock(m_mutex);
    // insert_or_assign lets a later default for the same key replace the earlier one, while other
    // keys stay.
    for (auto& [key, value] : defaults)
        m_defaults.insert_or_assign(key, value);
}

void RemoteConfig::setDefaultsFromPlist(const std::string& fileName)
{
    auto path = Bundle::main().path(fileName, "plist");
    if (!path) {
        systemLog("AppBackend: no property list named " + fileName + ".plist in the app resources; no defaults registered from it");
        return;
    }
    auto contents = PropertyListSerialization::propertyListFromFile(*path);
    if (!contents || !contents.value().asDictionary()) {
        systemLog("AppBackend: the defaults property list " + path->string() + " could not be read; no defaults registered from it");
        return;
    }
    setDefaults(*contents.value().asDictionary());
}

RemoteConfigSettings RemoteConfig::configSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void RemoteConfig::setConfigSettings(RemoteConfigSettings settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
}

std::optional<Error> RemoteConfig::activate(Value::Dictionary fetched)
{
    std::lock_guard lock(m_mutex);
    // Values are activated as they came, whatever kind the default has: the
    // typed views convert between text, numbers and true/false the way the
    // hosted service does, so one value of another kind costs no other value.
    m_activated = std::move(fetched);
    // Every activation records now as the last fetch time, which starts the minimum fetch interval
    // again; activation itself never reports an error.
    m_lastFetchTime = Date::now();
    saveStore();
    return std::nullopt;
}

void RemoteConfig::fetchAndActivate(FetchAndActivateCompletion completion)
{
    auto& provider = configuredProvider("RemoteConfig");
    RemoteConfigSettings settings;
    bool fresh = false;
    {
        std::lock_guard lock(m_mutex);
        settings = m_settings;
        // Fresh means the last fetch is at least 0 and less than minimumFetchInterval seconds old.
        // With 43200, a fetch 100 s ago is fresh and one 43200 s ago is not; a clock set back
        // (negative age) fetches again.
        fresh = m_lastFetchTime && Date::now().timeIntervalSince(*m_lastFetchTime) < settings.minimumFetchInterval
            && Date::now().timeIntervalSince(*m_lastFetchTime) >= 0;
    }
    if (fresh) {
        DispatchQueue::main().async([completion = std::move(completion)] {
            if (completion)
                completion(RemoteConfigFetchAndActivateStatus::SuccessUsingPreFetchedData, std::nullopt);
        });
        return;
    }
    // The settings copied above give the time-out; self keeps the client alive until the provider
    // answers.
    provider.fetchRemoteConfig(Seconds(settings.fetchTimeout), [self = shared_from_this(), completion = std::move(completion)](Result<Value::Dictionary> fetched) mutable {
        DispatchQueue::main().async([self, completion = std::move(completion), fetched = std::move(fetched)]() mutable {
            // Activation runs on the main queue; a failed fetch leaves the activated values and
            // last fetch time as they were.
            std::optional<Error> error = fetched ? self->activate(std::move(fetched.value())) : fetched.error();
            if (!completion)
                return;
            if (error)
                completion(RemoteConfigFetchAndActivateStatus::Error, std::move(error));
            else
                completion(RemoteConfigFetchAndActivateStatus::SuccessFetchedFromRemote, std::nullopt);
        });
    });
}

RemoteConfigValue RemoteConfig::configValue(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_activated.find(key); it != m_activated.end())
        return RemoteConfigValue(it->second, RemoteConfigSource::Remote);
    if (auto it = m_defaults.find(key); it != m_defaults.end())
        return RemoteConfigValue(it->second, RemoteConfigSource::Default);
    return {};
}

Value::Dictionary RemoteConfig::activatedValues() const
{
    std::lock_guard lock(m_mutex);
    return m_activated;
}

std::optional<Date> RemoteConfig::lastFetchTime() const
{
    std::lock_guard lock(m_mutex);
    return m_lastFetchTime;
}

} // namespace AppBackend

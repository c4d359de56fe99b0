/*
 * Drives the launch-time remote configuration. start registers defaults, fires one fetch and arms
 * a timeout; both the fetch completion and the timer call postDidFetchAndActivate. That method's
 * flag lets only the first caller post. The flag and the timer are plain members, touched only on
 * the main thread.
 */
#include "Services/RemoteConfigManager.h"

#include "Services/RemoteConfigKey.h"

#include "AppBackend/RemoteConfig.h"

#include "Foundation/Check.h"
#include "Foundation/Console.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"

namespace Quillscope {

std::shared_ptr<RemoteConfigManager> RemoteConfigManager::shared()
{
    // The heap shared_ptr is never deleted, so the instance is never destroyed and
    // shared_from_this in fetchAndActivate always has an owner.
    static auto* manager = new std::shared_ptr<RemoteConfigManager>(new RemoteConfigManager());
    return *manager;
}

RemoteConfigManager::RemoteConfigManager()
    : m_remoteConfig(AppBackend::RemoteConfig::remoteConfig())
{
}

void RemoteConfigManager::start()
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "RemoteConfigManager::start() must run on the main thread");
    auto manager = shared();
    // Defaults are registered before the fetch, so key readers get in-app values until remote ones
    // are activated.
    setDefaults();
    manager->fetchAndActivate();
    // If this fires first, after 1.5 s, the notification goes out and a later fetch completion
    // finds the flag already set.
    manager->m_timeout = Foundation::Timer::scheduledTimer(timeoutInterval, Foundation::Repeats::No, [](const std::shared_ptr<Foundation::Timer>&) {
        RemoteConfigManager::shared()->postDidFetchAndActivate();
    });
}

void RemoteConfigManager::setDefaults()
{
    Foundation::Value::Dictionary defaults;
    for (auto& key : RemoteConfigKey::allCases()) {
        // The switch has no default branch, so a key added without a case here gets no registered
        // default.
        switch (key.value()) {
        case RemoteConfigKey::Case::onboardingEnabled:
            defaults[key.rawValue()] = true;
            break;
        case RemoteConfigKey::Case::onboardingReviewPrompt:
            defaults[key.rawValue()] = true;
            break;
        case RemoteConfigKey::Case::onboardingRatingPopup:
            // Stored as the number 1, not a bool, so readers use numberValue.
            defaults[key.rawValue()] = 1;
            break;
        }
    }
    AppBackend::RemoteConfig::remoteConfig()->setDefaults(defaults);
}

void RemoteConfigManager::fetchAndActivate()
{
    AppBackend::RemoteConfigSettings settings;
    // An interval of 0 makes every start really fetch instead of reusing a recently fetched
    // result.
    settings.minimumFetchInterval = 0;
    m_remoteConfig->setConfigSettings(settings);
    m_remoteConfig->fetchAndActivate([self = shared_from_this()](AppBackend::RemoteConfigFetchAndActivateStatus status, std::optional<Foundation::Error> error) {
        // Posted before logging, on success and failure alike.
        self->postDidFetchAndActivate();
        if (error) {
            Foundation::print("RemoteConfigManager: Config not fetched");
            Foundation::print("RemoteConfigManager: error fetching: " + error->localizedDescription());
        } else {
            Foundation::print("RemoteConfigManager: Config fetched with status " + AppBackend::toString(status));
            Foundation::print("RemoteConfigManager: Remote config values retrieved!");
        }
    });
}

void RemoteConfigManager::postDidFetchAndActivate()
{
    // Whichever of the completion and the timer comes second returns here without posting.
    if (m_didFetchAndActivate)
        return;
    m_didFetchAndActivate = true;
    // Stops the pending timer when the fetch won; when the timer itself is the caller, it has
    // already fired.
    if (m_timeout)
        m_timeout->invalidate();
    m_timeout = nullptr;
    Foundation::NotificationCenter::defaultCenter().post(didFetchAndActivateNotification);
}

} // namespace Quillscope

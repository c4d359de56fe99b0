/*
 * Maps each key case to its text, and reads that text from the shared remote-config client on
 * every call, with no caching.
 */
#include "Services/RemoteConfigKey.h"

#include "Services/RemoteConfigManager.h"

#include "AppBackend/RemoteConfig.h"

namespace Quillscope {

const std::array<RemoteConfigKey, 3>& RemoteConfigKey::allCases()
{
    // The order here sets allCases(); adding a case means growing the size 3 here and in the
    // header, and adding it to setDefaults.
    static const std::array<RemoteConfigKey, 3> cases { onboardingEnabled, onboardingReviewPrompt, onboardingRatingPopup };
    return cases;
}

std::string RemoteConfigKey::rawValue() const
{
    switch (m_case) {
    case Case::onboardingEnabled: return "onboarding_enabled";
    case Case::onboardingReviewPrompt: return "onboarding_review_prompt";
    case Case::onboardingRatingPopup: return "onboarding_rating_popup";
    }
    // Reached only for a Case value outside the enum, which yields an empty key.
    return {};
}

bool RemoteConfigKey::boolValue() const
{
    // The first reader to run also constructs the shared manager, and with it the client.
    return RemoteConfigManager::shared()->remoteConfig()->configValue(rawValue()).boolValue();
}

Foundation::Value RemoteConfigKey::numberValue() const
{
    return RemoteConfigManager::shared()->remoteConfig()->configValue(rawValue()).numberValue();
}

Foundation::Data RemoteConfigKey::dataValue() const
{
    return RemoteConfigManager::shared()->remoteConfig()->configValue(rawValue()).dataValue();
}

} // namespace Quillscope

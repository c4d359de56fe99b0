// RemoteConfigKey: the app's remote-configuration keys, with typed readers.
//
// Each reader asks RemoteConfigManager::shared()'s client for the key's value
// at the moment of the call: the activated remote value, else the registered
// default. Nothing is cached and no fallback is added here.
//
//   if (RemoteConfigKey::onboardingEnabled.boolValue()) ...
//
// A value type; readers from any thread.
#pragma once

#include "Foundation/Value.h"

#include <array>
#include <string>

namespace Quillscope {

class RemoteConfigKey {
public:
    enum class Case { onboardingEnabled, onboardingReviewPrompt, onboardingRatingPopup };

    static const RemoteConfigKey onboardingEnabled;
    static const RemoteConfigKey onboardingReviewPrompt;
    static const RemoteConfigKey onboardingRatingPopup;

    // Every key, in declaration order.
    static const std::array<RemoteConfigKey, 3>& allCases();

    constexpr explicit RemoteConfigKey(Case value) : m_case(value) { }
    constexpr Case value() const { return m_case; }
    // The key's text: "onboarding_enabled", "onboarding_review_prompt", "onboarding_rating_popup".
    std::string rawValue() const;

    bool boolValue() const;
    Foundation::Value numberValue() const; // a number Value, as NSNumber
    Foundation::Data dataValue() const;

    constexpr bool operator==(const RemoteConfigKey&) const = default;

private:
    Case m_case;
};

inline constexpr RemoteConfigKey RemoteConfigKey::onboardingEnabled { RemoteConfigKey::Case::onboardingEnabled };
inline constexpr RemoteConfigKey RemoteConfigKey::onboardingReviewPrompt { RemoteConfigKey::Case::onboardingReviewPrompt };
inline constexpr RemoteConfigKey RemoteConfigKey::onboardingRatingPopup { RemoteConfigKey::Case::onboardingRatingPopup };

} // namespace Quillscope

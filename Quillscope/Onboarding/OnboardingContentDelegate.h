// OnboardingContentDelegate: how the onboarding's SwiftUI content reaches its
// controller: finishOnboarding() when Continue is pressed on the last page.
#pragma once

namespace Quillscope {

class OnboardingContentDelegate {
public:
    virtual ~OnboardingContentDelegate() = default;
    virtual void finishOnboarding() = 0;
};

} // namespace Quillscope

// OnboardingContentView: the whole onboarding screen in SwiftUI: the current
// page's texts over its looping video, and a Continue button below them in a
// column at most 500 points wide. Continue moves to the next page inside
// withAnimation (the page's texts and video cross-fade, each page having its
// own identity), and on the last page hands the end of onboarding to the
// delegate. Reads the OnboardingViewModel from the environment.
#pragma once

#include "Onboarding/OnboardingContentDelegate.h"
#include "Onboarding/OnboardingViewModel.h"
#include "SwiftUI/EnvironmentObject.h"
#include "SwiftUI/View.h"

#include <memory>

namespace Quillscope {

struct OnboardingContentView {
    SwiftUI::EnvironmentObject<OnboardingViewModel> viewModel;
    // Held weakly: the controller owns this view through its hosting controller.
    std::weak_ptr<OnboardingContentDelegate> delegate;

    SwiftUI::View body() const;
};

} // namespace Quillscope

// OnboardingPageView: the text block of one onboarding page: its title and
// subtitle, centred, black, on a white panel that fades in from above and
// reaches 20 points beyond the texts; pushed to the bottom by a spacer.
#pragma once

#include "Onboarding/OnboardingPage.h"
#include "SwiftUI/View.h"

namespace Quillscope {

struct OnboardingPageView {
    OnboardingPage page;

    SwiftUI::View body() const;
};

} // namespace Quillscope

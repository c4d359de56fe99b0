// OnboardingViewModel: the onboarding's observable state, mainly the current
// page. Pages only go forward: nextPage() moves p1 → p2 → p3 → p4 and does
// nothing on p4. Assigning a published property announces the change
// (objectWillChange) and publishes the value. One per onboarding controller.
// Main thread only.
#pragma once

#include "Combine/AnyCancellable.h"
#include "Combine/ObservableObject.h"
#include "Combine/Published.h"
#include "Onboarding/OnboardingPage.h"

namespace Quillscope {

class OnboardingViewModel : public Combine::ObservableObject {
public:
    Combine::Published<bool> isLoading { *this, false };
    Combine::Published<OnboardingPage> page { *this, OnboardingPage::p1 };
    Combine::AnyCancellableSet cancellables;

    void nextPage();
};

} // namespace Quillscope

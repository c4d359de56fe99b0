// OnboardingViewController: the first-run tour's screen. It hosts the SwiftUI
// OnboardingContentView full screen (the content gets the view model as an
// environment object and the controller as its delegate), requests an App
// Store review when the second page arrives (when the remote flag
// "onboarding_review_prompt" allows it), and ends onboarding when Continue is
// pressed on the last page: it stores "isOnboardingShown" = true and swaps
// the window's root to a new tab bar.
//
// Main thread only. It owns its view model and its page subscription.
#pragma once

#include "Combine/AnyCancellable.h"
#include "Onboarding/OnboardingContentDelegate.h"
#include "Onboarding/OnboardingPage.h"
#include "Onboarding/OnboardingViewModel.h"
#include "SwiftUI/UIHostingController.h"
#include "UIKit/UIViewController.h"

#include <memory>

namespace Quillscope {

class OnboardingViewController : public UIKit::UIViewController, public OnboardingContentDelegate {
public:
    static std::shared_ptr<OnboardingViewController> create();

    // Made on first use.
    const std::shared_ptr<SwiftUI::UIHostingController<SwiftUI::View>>& contentViewController();
    const std::shared_ptr<OnboardingViewModel>& viewModel() const { return m_viewModel; }

    void viewDidLoad() override;
    void viewWillAppear(UIKit::Animated) override;

    // The view-construction steps.
    void buildViewHierarchy();
    void setupConstraints();
    void bindViewModel();
    static void pageDidChange(OnboardingPage);

    void finishOnboarding() override;

protected:
    OnboardingViewController();

private:
    std::shared_ptr<SwiftUI::UIHostingController<SwiftUI::View>> m_contentViewController;
    std::shared_ptr<OnboardingViewModel> m_viewModel;
    Combine::AnyCancellableSet m_cancellables;
};

} // namespace Quillscope

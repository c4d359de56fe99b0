/*
 * Runs the onboarding screen. On load it hosts the SwiftUI content full screen and then subscribes
 * to page changes; ending onboarding stores the flag and replaces the scene's root. The order in
 * viewDidLoad matters: the hosting controller must be a child with its view added before the
 * constraints pin that view, and the binding comes last. contentViewController is made lazily and
 * cached, so every later call returns the same hosting controller.
 */
#include "Onboarding/OnboardingViewController.h"

#include "Foundation/RunLoop.h"
#include "Onboarding/OnboardingContentView.h"
#include "Services/Defaults.h"
#include "Services/RemoteConfigKey.h"
#include "Services/ReviewPrompt.h"
#include "Shell/SceneRootSwapping.h"
#include "Shell/UIViewLayout.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationController.h"

namespace Quillscope {

namespace {
// Registers the class with UIKit's class registry under this name; its setup callback does
// nothing.
const UIKit::ClassRegistration<OnboardingViewController, UIKit::UIViewController> onboardingViewControllerRegistration("OnboardingViewController", [](auto&) { });
}

std::shared_ptr<OnboardingViewController> OnboardingViewController::create()
{
    // The constructor is protected, so create is the way in. It must hand out a shared_ptr because
    // contentViewController calls sharedAs on this object.
    return std::shared_ptr<OnboardingViewController>(new OnboardingViewController);
}

OnboardingViewController::OnboardingViewController()
    : m_viewModel(std::make_shared<OnboardingViewModel>())
{
}

const std::shared_ptr<SwiftUI::UIHostingController<SwiftUI::View>>& OnboardingViewController::contentViewController()
{
    if (!m_contentViewController) {
        // The delegate is this controller, taken from its own shared pointer. The controller must
        // therefore already be owned by a shared_ptr before the first call.
        std::weak_ptr<OnboardingContentDelegate> delegate = std::dynamic_pointer_cast<OnboardingContentDelegate>(sharedAs<OnboardingViewController>());
        auto content = SwiftUI::View(OnboardingContentView { {}, delegate }).environmentObject(m_viewModel);
        m_contentViewController = SwiftUI::UIHostingController<SwiftUI::View>::create(content);
        // Clear, so the controller's white background shows wherever the content draws nothing.
        m_contentViewController->view()->setBackgroundColor(UIKit::UIColor::clear());
    }
    return m_contentViewController;
}

void OnboardingViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIKit::UIColor::white());
    buildViewHierarchy();
    setupConstraints();
    bindViewModel();
}

void OnboardingViewController::viewWillAppear(UIKit::Animated animated)
{
    UIViewController::viewWillAppear(animated);
    // Shows the navigation bar, animated, only when the screen sits in a navigation controller.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, UIKit::Animated::Yes);
}

void OnboardingViewController::buildViewHierarchy()
{
    addChild(contentViewController());
    // Both calls return the same cached hosting controller, made on the first of them.
    view()->addSubview(contentViewController()->view());
}

void OnboardingViewController::setupConstraints()
{
    // The content covers the whole view, safe area included: the edges of
    // the view, not of its safe area.
    fillSuperview(*contentViewController()->view(), 0);
}

void OnboardingViewController::bindViewModel()
{
    // The page subscription does not keep the controller; the review request
    // on the second page needs nothing of it.
    m_viewModel->page.publisher()
        .receive(Foundation::RunLoop::main())
        .sink([](OnboardingPage page) { pageDidChange(page); })
        .store(m_cancellables);
}

void OnboardingViewController::pageDidChange(OnboardingPage page)
{
    // Acts only on the second page, and only when the remote flag reads true at that moment.
    if (page == OnboardingPage::p2 && RemoteConfigKey::onboardingReviewPrompt.boolValue())
        requestReviewNow();
}

void OnboardingViewController::finishOnboarding()
{
    // Stored first, so the flag is set whatever happens with the scene or the tab bar afterwards.
    Defaults::set(isOnboardingShown(), true);
    auto scene = currentSceneRootSwapping();
    if (!scene)
        return; // the stored true stays; the next launch starts in the tab bar
    // If no tab bar can be made, the onboarding stays on screen with the flag already stored.
    if (auto tabBar = makeTabBarViewController())
        scene->setRootViewController(tabBar);
}

} // namespace Quillscope

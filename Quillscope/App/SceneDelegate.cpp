/*
 * Runs each window scene's lifecycle. willConnectTo builds a splash window and subscribes to the
 * remote-config notification. routeToFirstScreen picks onboarding or the tab bar, and
 * setRootViewController swaps the window's root. m_window and m_didStart are the state these steps
 * share; swapping the root does nothing until willConnectTo has made the window.
 */
#include "App/SceneDelegate.h"

#include "App/SplashView.h"
#include "Onboarding/OnboardingViewController.h"
#include "Services/Defaults.h"
#include "Services/RemoteConfigKey.h"
#include "Services/RemoteConfigManager.h"
#include "SwiftUI/UIHostingController.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace Quillscope {

std::shared_ptr<SceneDelegate> SceneDelegate::create()
{
    // The constructor is protected, so plain new is used instead of std::make_shared.
    return std::shared_ptr<SceneDelegate>(new SceneDelegate);
}

std::shared_ptr<SceneDelegate> SceneDelegate::current()
{
    // Only the first connected scene is looked at; the result is null when there is no scene or
    // when that scene's delegate is another class.
    auto scenes = UIKit::UIApplication::shared().connectedScenes();
    if (scenes.empty())
        return nullptr;
    return std::dynamic_pointer_cast<SceneDelegate>(scenes.front()->delegate());
}

void SceneDelegate::willConnectTo(const std::shared_ptr<UIKit::UIScene>& scene, const std::shared_ptr<UIKit::UISceneSession>&,
    const UIKit::UISceneConnectionOptions&)
{
    // A scene that is not a window scene gets no window and no observation.
    auto windowScene = std::dynamic_pointer_cast<UIKit::UIWindowScene>(scene);
    if (!windowScene)
        return;

    // The window takes the screen's size rather than the scene's, and joins
    // the scene only after it is key and visible.
    m_window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    m_window->setRootViewController(SwiftUI::UIHostingController<SplashView>::create(SplashView {}));
    m_window->makeKeyAndVisible();
    m_window->setWindowScene(windowScene);

    // shared_from_this needs the delegate to be owned by a shared_ptr, which create provides.
    auto self = std::static_pointer_cast<SceneDelegate>(shared_from_this());
    observeDidFetchAndActivate(Foundation::OperationQueue::main(), [self](const Foundation::Notification&) {
        self->routeToFirstScreen();
    });
    // A notification posted before this scene connected will not come again.
    if (RemoteConfigManager::shared()->didFetchAndActivate())
        routeToFirstScreen();
}

void SceneDelegate::routeToFirstScreen()
{
    // "isOnboardingShown" is read only when the remote flag asks for onboarding.
    if (RemoteConfigKey::onboardingEnabled.boolValue() && !Defaults::get(isOnboardingShown())) {
        // This branch leaves m_didStart false, so a later call made after onboarding has finished
        // can still install the tab bar.
        showOnboarding();
        return;
    }
    if (m_didStart)
        return;
    auto tabBar = makeTabBarViewController();
    // When no tab bar is made, m_didStart stays false, so a later notification can try again.
    if (!tabBar)
        return;
    m_didStart = true;
    setRootViewController(tabBar);
}

void SceneDelegate::showOnboarding()
{
    setRootViewController(OnboardingViewController::create());
}

void SceneDelegate::setRootViewController(const std::shared_ptr<UIKit::UIViewController>& controller)
{
    // Before willConnectTo has built a window there is nothing to swap, so the call is dropped.
    if (!m_window)
        return;
    m_window->setRootViewController(controller);
    m_window->makeKeyAndVisible();
    // The animation and completion blocks are empty; the transition alone cross-dissolves from the
    // old root to the new one.
    UIKit::UIView::transition(m_window, rootTransitionDuration, UIKit::UIViewAnimationOptions::transitionCrossDissolve,
        [] { }, [](bool) { });
}

void observeDidFetchAndActivate(Foundation::OperationQueue& queue, std::function<void(const Foundation::Notification&)> handler)
{
    // The token is dropped on purpose: the observation lasts for the process.
    Foundation::NotificationCenter::defaultCenter().addObserver(
        RemoteConfigManager::didFetchAndActivateNotification, nullptr, &queue, std::move(handler));
}

void registerSceneDelegateClass()
{
    // Unlike the app delegate, this registers on each call rather than through a static object.
    UIKit::ClassRegistry::shared().registerClass<SceneDelegate, UIKit::UIResponder>("SceneDelegate");
}

} // namespace Quillscope

// SceneDelegate: sets up the window of each window scene and swaps its root.
//
// When a window scene connects, it makes a window of the main screen's size
// with the splash (SplashView in a hosting controller) as root, makes it key
// and visible, attaches it to the scene, and waits for remote configuration:
// it routes to the first screen when "didFetchAndActivate" arrives, or at
// once when it was posted before the scene connected, so that every scene
// routes exactly once: to onboarding when the remote flag
// "onboarding_enabled" is on and the user has not finished it
// ("isOnboardingShown"), else to the tab bar (once per scene: didStart).
// setRootViewController() is the one way the root changes afterwards: new
// root, key and visible, then a 0.3 s cross-dissolve over the window.
//
// Main thread only. The observation of "didFetchAndActivate" is never removed
// and keeps the delegate alive for the rest of the process; the window lives
// as long as the delegate. Registered by name ("SceneDelegate") for the scene
// manifest.
#pragma once

#include "Foundation/NotificationCenter.h"
#include "Foundation/Time.h"
#include "Shell/SceneRootSwapping.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UISceneDelegate.h"

#include <functional>
#include <memory>

namespace UIKit {
class UIViewController;
class UIWindow;
}

namespace Quillscope {

class SceneDelegate : public UIKit::UIResponder, public UIKit::UIWindowSceneDelegate, public SceneRootSwapping {
public:
    static constexpr Foundation::Seconds rootTransitionDuration { 0.3 };

    static std::shared_ptr<SceneDelegate> create();
    // The delegate of the first connected scene, when that is a SceneDelegate.
    static std::shared_ptr<SceneDelegate> current();

    std::shared_ptr<UIKit::UIWindow> window() const override { return m_window; }
    void setWindow(std::shared_ptr<UIKit::UIWindow> window) override { m_window = std::move(window); }
    bool didStart() const { return m_didStart; }
    void setDidStart(bool didStart) { m_didStart = didStart; }

    void willConnectTo(const std::shared_ptr<UIKit::UIScene>&, const std::shared_ptr<UIKit::UISceneSession>&,
        const UIKit::UISceneConnectionOptions&) override;
    virtual void routeToFirstScreen();
    virtual void showOnboarding();
    void setRootViewController(const std::shared_ptr<UIKit::UIViewController>&) override;

protected:
    SceneDelegate() = default;

private:
    std::shared_ptr<UIKit::UIWindow> m_window;
    bool m_didStart { false };
};

// Observes "didFetchAndActivate" (any object, default centre) on `queue`.
// The observation is never removed.
void observeDidFetchAndActivate(Foundation::OperationQueue& queue, std::function<void(const Foundation::Notification&)> handler);

// Keeps the class registration in programs that link the app as a static
// library (the launcher calls it before UIApplicationMain).
void registerSceneDelegateClass();

} // namespace Quillscope

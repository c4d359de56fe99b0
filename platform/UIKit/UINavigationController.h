// UINavigationController: a stack of view controllers, the top one on screen
// under a navigation bar.
//
// Every controller on the stack is a child of the navigation controller and
// knows it through navigationController(); only the top one's view is in the
// view hierarchy. Push and pop change the stack at once; when the navigation
// controller is on screen they also swap the views and send the appearance
// callbacks in the platform's order (new viewDidLoad when first loaded, old
// viewWillDisappear, new viewWillAppear, then old viewDidDisappear, new
// viewDidAppear), the did-callbacks after `transitionDuration` on the main
// run loop when animated and before returning when not. A new push or pop
// first finishes a transition still running. Off screen, the stack changes
// silently and the top controller appears with the navigation controller.
//
// hidesBottomBar() is what a tab bar reads to hide itself: true while any
// controller pushed above the root asks for hidesBottomBarWhenPushed. The
// parent's view is asked to lay out again whenever it may change.
//
// Main thread only.
#pragma once

#include "UIKit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace UIKit {

class UINavigationBar;
class UINavigationController;

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    // navigationController:willShowViewController:animated: and didShow...
    virtual void willShow(UINavigationController&, UIViewController&, Animated) { }
    virtual void didShow(UINavigationController&, UIViewController&, Animated) { }
};

class UINavigationController : public UIViewController {
public:
    static constexpr Foundation::Seconds transitionDuration { 0.35 };

    static std::shared_ptr<UINavigationController> create(std::shared_ptr<UIViewController> rootViewController = nullptr);

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_stack; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, Animated animated);
    std::shared_ptr<UIViewController> topViewController() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    // The top controller, or what is presented over the navigation controller.
    std::shared_ptr<UIViewController> visibleViewController() const;

    void pushViewController(const std::shared_ptr<UIViewController>& controller, Animated animated);
    // The popped controller; nullptr when only the root is left.
    std::shared_ptr<UIViewController> popViewController(Animated animated);
    std::vector<std::shared_ptr<UIViewController>> popToRootViewController(Animated animated);
    std::vector<std::shared_ptr<UIViewController>> popToViewController(const std::shared_ptr<UIViewController>& controller,
        Animated animated);

    const std::shared_ptr<UINavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return m_navigationBarHidden; }
    void setNavigationBarHidden(bool hidden, Animated animated);

    bool hidesBottomBar() const;

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate) { m_delegate = delegate; }

    // Whether a push or pop is still animating.
    bool isTransitioning() const { return static_cast<bool>(m_pendingTransition); }

    void loadView() override;
    void viewDidLayoutSubviews() override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    UINavigationController() = default;

private:
    std::shared_ptr<UINavigationController> self();
    bool isOnScreen() const;
    void adopt(const std::shared_ptr<UIViewController>& controller);
    void release(const std::shared_ptr<UIViewController>& controller);
    void layOut();
    void placeTopView();
    // Moves the screen from `from` to the current top, with callbacks.
    void transition(const std::shared_ptr<UIViewController>& from, std::vector<std::shared_ptr<UIViewController>> removed,
        std::vector<std::shared_ptr<UIViewController>> adopted, Animated animated);
    void finishPendingTransition();
    void bottomBarMayHaveChanged();

    std::vector<std::shared_ptr<UIViewController>> m_stack;
    std::shared_ptr<UINavigationBar> m_navigationBar;
    bool m_navigationBarHidden { false };
    std::weak_ptr<UINavigationControllerDelegate> m_delegate;
    std::function<void()> m_pendingTransition;
    std::uint64_t m_pendingEntry { 0 };
};

} // namespace UIKit

// UITabBarController: a row of tabs at the bottom of the screen, each with a
// child controller (usually a navigation controller) of its own.
//
// The children are the view controllers in tab order; the tab bar shows
// their tabBarItem()s. Only the selected child's view is in the controller's
// view, above the tab bar's top; switching tabs swaps it with the
// appearance callbacks (old disappears, new appears) when the controller is
// on screen, silently otherwise. A tap on a tab selects it.
//
// The bar hides, and the selected child's view takes the whole view, while
// the selected navigation controller's stack asks for it
// (hidesBottomBar(): a pushed controller with hidesBottomBarWhenPushed).
//
// setSelectedIndex() with an index outside the tabs changes nothing. The
// controller's own view comes from its nib when it has one (nibName()),
// else a plain view; the tab bar goes on top of it.
//
// Main thread only.
#pragma once

#include "UIKit/UIViewController.h"

#include <memory>
#include <optional>
#include <vector>

namespace UIKit {

class UITabBar;

class UITabBarController : public UIViewController {
public:
    static std::shared_ptr<UITabBarController> create();

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_tabs; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, Animated animated);

    long selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(long index);
    std::shared_ptr<UIViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<UIViewController>& controller);

    const std::shared_ptr<UITabBar>& tabBar();
    // Whether the bar is hidden now because the selected stack asks for it.
    bool isTabBarHidden() const;

    void loadView() override;
    void viewDidLayoutSubviews() override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    UITabBarController() = default;

private:
    std::shared_ptr<UITabBarController> self();
    bool isOnScreen() const;
    void select(long index);
    void placeSelectedView();
    void layOut();
    void refreshBar();

    std::vector<std::shared_ptr<UIViewController>> m_tabs;
    long m_selectedIndex { 0 };
    std::shared_ptr<UITabBar> m_tabBar;
};

} // namespace UIKit

/*
 * Keeps child controllers in tab order with one selected index, and shows only the selected
 * child's view, inserted below a tab bar that is made on first use. Replacing the tabs or
 * selecting one detaches the old view and places the new one, with appearance callbacks only while
 * on screen. After each change refreshBar copies the items and selection to the bar. layOut sizes
 * the bar and the child from the view's bounds and bottom safe-area inset.
 */
#include "UIKit/UITabBarController.h"

#include "UIKit/MainThread.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarItem.h"

#include <algorithm>

namespace UIKit {

std::shared_ptr<UITabBarController> UITabBarController::create()
{
    requireMainThread("UITabBarController.init");
    return std::shared_ptr<UITabBarController>(new UITabBarController);
}

std::shared_ptr<UITabBarController> UITabBarController::self()
{
    return std::static_pointer_cast<UITabBarController>(shared_from_this());
}

const std::shared_ptr<UITabBar>& UITabBarController::tabBar()
{
    // The bar is made on first use. Its tap handler holds the controller weakly, since the
    // controller owns the bar, and maps the tapped item back to its tab's index.
    if (!m_tabBar) {
        m_tabBar = UITabBar::create();
        std::weak_ptr<UITabBarController> weakSelf = self();
        m_tabBar->setSelectionHandler([weakSelf](const std::shared_ptr<UITabBarItem>& item) {
            auto controller = weakSelf.lock();
            if (!controller)
                return;
            // Every tab whose item matches is selected in turn, so with a shared item the last
            // match wins.
            for (std::size_t i = 0; i < controller->m_tabs.size(); ++i) {
                if (controller->m_tabs[i]->tabBarItem() == item)
                    controller->select(long(i));
            }
        });
    }
    return m_tabBar;
}

bool UITabBarController::isOnScreen() const
{
    // Only appearing or appeared counts, so tab switches before the view appears or after it
    // disappears send no callbacks.
    return isViewLoaded() && (appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing);
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, Animated)
{
    requireMainThread("UITabBarController.viewControllers");
    auto keep = self();
    auto previous = selectedViewController();
    bool onScreen = isOnScreen();
    // Tabs missing from the new list leave. The shown one disappears with callbacks if on screen,
    // and each loses its view from this view and its parent link. Tabs in both lists are left
    // untouched.
    for (auto& old : m_tabs) {
        if (std::find(controllers.begin(), controllers.end(), old) != controllers.end())
            continue;
        if (old == previous && onScreen)
            old->beginAppearanceTransition(Appearance::Disappearing, Animated::No);
        if (auto view = old->viewIfLoaded(); view && view->superview() == viewIfLoaded())
            view->removeFromSuperview();
        if (old == previous && onScreen)
            old->endAppearanceTransition();
        old->willMoveToParent(nullptr);
        old->removeFromParent();
        old->setTabBarController({});
    }
    auto oldTabs = std::move(m_tabs);
    m_tabs = std::move(controllers);
    for (auto& controller : m_tabs) {
        if (std::find(oldTabs.begin(), oldTabs.end(), controller) != oldTabs.end())
            continue;
        addChild(controller);
        controller->setTabBarController(keep);
        controller->didMoveToParent(keep);
    }
    // The selection stays on the same index where it can, as on the platform.
    if (m_tabs.empty())
        m_selectedIndex = 0;
    else
        m_selectedIndex = std::clamp<long>(m_selectedIndex, 0, long(m_tabs.size()) - 1);
    refreshBar();

    auto now = selectedViewController();
    // Example: tabs [A, B] at index 1 replaced by [B, A] keep index 1, so A becomes selected while
    // B stays a tab; B's view leaves here, and A's is then placed and appears.
    if (now != previous && previous && std::find(m_tabs.begin(), m_tabs.end(), previous) != m_tabs.end()) {
        // The old selection stays a tab but is no longer shown.
        if (onScreen)
            previous->beginAppearanceTransition(Appearance::Disappearing, Animated::No);
        if (auto view = previous->viewIfLoaded(); view && view->superview() == viewIfLoaded())
            view->removeFromSuperview();
        if (onScreen)
            previous->endAppearanceTransition();
    }
    // Either way the selected view is placed; the appear callbacks follow placement only for a
    // newly selected child while on screen.
    if (now && now != previous && onScreen) {
        placeSelectedView();
        now->beginAppearanceTransition(Appearance::Appearing, Animated::No);
        now->endAppearanceTransition();
    } else {
        placeSelectedView();
    }
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= long(m_tabs.size()))
        return nullptr;
    return m_tabs[std::size_t(m_selectedIndex)];
}

void UITabBarController::setSelectedIndex(long index)
{
    requireMainThread("UITabBarController.selectedIndex");
    select(index);
}

void UITabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& controller)
{
    auto found = std::find(m_tabs.begin(), m_tabs.end(), controller);
    if (found != m_tabs.end())
        select(long(found - m_tabs.begin()));
}

void UITabBarController::select(long index)
{
    // Re-selecting the current index does nothing: no callbacks and no bar refresh.
    if (index < 0 || index >= long(m_tabs.size()) || index == m_selectedIndex)
        return;
    auto from = selectedViewController();
    auto to = m_tabs[std::size_t(index)];
    bool onScreen = isOnScreen();
    if (onScreen)
        to->loadViewIfNeeded(); // viewDidLoad comes before the old tab's viewWillDisappear
    // Both begin calls come before both end calls, with the views swapped in between. So the old
    // tab's will-disappear precedes the new tab's will-appear, and each did-callback follows.
    if (onScreen && from)
        from->beginAppearanceTransition(Appearance::Disappearing, Animated::No);
    if (from) {
        if (auto view = from->viewIfLoaded(); view && view->superview() == viewIfLoaded())
            view->removeFromSuperview();
    }
    m_selectedIndex = index;
    placeSelectedView();
    if (onScreen)
        to->beginAppearanceTransition(Appearance::Appearing, Animated::No);
    if (onScreen && from)
        from->endAppearanceTransition();
    if (onScreen)
        to->endAppearanceTransition();
    refreshBar();
}

bool UITabBarController::isTabBarHidden() const
{
    // Only a navigation controller can hide the bar; any other selected child keeps it shown.
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(selectedViewController());
    return navigation && navigation->hidesBottomBar();
}

void UITabBarController::refreshBar()
{
    auto& bar = tabBar();
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (auto& controller : m_tabs)
        items.push_back(controller->tabBarItem());
    // Items are compared by pointer, so the bar is reset only when the tab list or a tab's item
    // object changed.
    if (items != bar->items())
        bar->setItems(items);
    auto selected = selectedViewController();
    bar->setSelectedItem(selected ? selected->tabBarItem() : nullptr);
}

void UITabBarController::loadView()
{
    UIViewController::loadView();
    auto view = viewIfLoaded();
    // The bar goes in before the child's view so placeSelectedView can insert that view below it.
    view->addSubview(tabBar());
    refreshBar();
    placeSelectedView();
}

void UITabBarController::placeSelectedView()
{
    auto view = viewIfLoaded();
    auto selected = selectedViewController();
    if (!view || !selected)
        return;
    auto selectedView = selected->view();
    if (selectedView->superview() != view)
        view->insertSubviewBelow(selectedView, tabBar());
    layOut();
}

void UITabBarController::viewDidLayoutSubviews()
{
    layOut();
}

void UITabBarController::layOut()
{
    auto view = viewIfLoaded();
    if (!view)
        return;
    CGRect bounds = view->bounds();
    auto& bar = tabBar();
    bool hidden = isTabBarHidden();
    // Example: bounds at y 0 and 800 high with a bottom inset of 34 give an 83-point bar at y 717;
    // the child gets 717 points, or all 800 while the bar is hidden.
    CGFloat barHeight = UITabBar::height + view->safeAreaInsets().bottom;
    bar->setFrame(CGRect::make(bounds.origin.x, bounds.maxY() - barHeight, bounds.width(), barHeight));
    bar->setHidden(hidden);
    if (auto selected = selectedViewController()) {
        // Only a child view actually inside this view is resized; max keeps its height from going
        // negative when the bounds are shorter than the bar.
        if (auto selectedView = selected->viewIfLoaded(); selectedView && selectedView->superview() == view) {
            CGFloat height = hidden ? bounds.height() : std::max<CGFloat>(0, bounds.height() - barHeight);
            selectedView->setFrame(CGRect::make(bounds.origin.x, bounds.origin.y, bounds.width(), height));
        }
    }
}

void UITabBarController::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIViewController::automationProperties(into);
    into["selectedIndex"] = m_selectedIndex;
    into["tabBarHidden"] = isTabBarHidden();
}

} // namespace UIKit

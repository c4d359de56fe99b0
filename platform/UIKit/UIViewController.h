// UIViewController: manages one view hierarchy (a screen or part of one).
//
// Main thread only. Events are dispatched in layers: the entry points
// (view(), loadViewIfNeeded(), beginAppearanceTransition(),
// endAppearanceTransition(), present(), dismiss(), addChild(), ...) keep the
// bookkeeping (load state, appearance state, parent and presentation links)
// and then call the virtual hooks (loadView, viewDidLoad, viewWillAppear, ...)
// that subclasses override. Hooks never need to call the base, though they may.
//
// Ownership: a controller owns its view and its children; the view's link back
// to its controller, a child's parent and a presented controller's presenter
// are weak. A window owns its root controller; a presenter owns the
// controller it presents until it is dismissed.
//
// Presentation has no animation of its own: with Animated::Yes the presented
// view is in place at once and the appearance callbacks and the completion
// finish after `modalTransitionDuration` on the main run loop; with
// Animated::No they finish before present()/dismiss() return.
#pragma once

#include "Foundation/Time.h"
#include "Foundation/Value.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UIKit {

class UINavigationController;
class UINavigationItem;
class UITabBarController;
class UITabBarItem;
class UIPopoverPresentationController;

enum class Animated { No, Yes };
enum class Appearance { Appearing, Disappearing };
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

enum class UIModalPresentationStyle { automatic, fullScreen, pageSheet, formSheet, overFullScreen, overCurrentContext };

class UIViewController : public UIResponder {
public:
    static std::shared_ptr<UIViewController> create();
    ~UIViewController() override;

    // The view, loaded on first use (loadView, then viewDidLoad).
    std::shared_ptr<UIView> view();
    std::shared_ptr<UIView> viewIfLoaded() const { return m_view; }
    bool isViewLoaded() const { return m_view != nullptr; }
    void loadViewIfNeeded();
    // Installs a view (what loadView overrides do); the view's controller becomes this one.
    void setView(std::shared_ptr<UIView>);

    // Hooks. The base loadView loads the nib named nibName() through the
    // registered nib loader when there is one, otherwise makes a plain view
    // of the screen's size.
    virtual void loadView();
    virtual void viewDidLoad() { }
    // Overrides of the two appearance hooks call the superclass's first; one
    // that does not is reported to the system log when it runs.
    virtual void viewWillAppear(Animated) { m_appearanceHookReachedBase = true; }
    virtual void viewDidAppear(Animated) { m_appearanceHookReachedBase = true; }
    virtual void viewWillDisappear(Animated) { }
    virtual void viewDidDisappear(Animated) { }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }
    virtual void willMoveToParent(const std::shared_ptr<UIViewController>& parent);
    virtual void didMoveToParent(const std::shared_ptr<UIViewController>& parent);

    // Appearance. Windows, presentation and containers call these; they call
    // the will/did hooks once per change and forward to children whose views
    // are inside this view (unless the subclass forwards on its own).
    void beginAppearanceTransition(Appearance, Animated);
    void endAppearanceTransition();
    AppearanceState appearanceState() const { return m_appearanceState; }
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

    const std::optional<std::string>& title() const { return m_title; }
    virtual void setTitle(std::optional<std::string>);

    // Nib loading: the name of the nib that loadView loads (none by default).
    const std::optional<std::string>& nibName() const { return m_nibName; }
    void setNibName(std::optional<std::string> name) { m_nibName = std::move(name); }
    using NibLoader = std::function<std::shared_ptr<UIView>(UIViewController& owner, const std::string& nibName)>;
    static void setNibLoader(NibLoader);

    // Containment.
    std::shared_ptr<UIViewController> parent() const { return m_parent.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& children() const { return m_children; }
    // Calls willMoveToParent(this) on the child; the caller calls
    // child->didMoveToParent(this) once the child's view is in place.
    void addChild(const std::shared_ptr<UIViewController>& child);
    // The caller calls willMoveToParent(nullptr) first; this calls didMoveToParent(nullptr).
    void removeFromParent();

    // Presentation. The presenting controller is the top ancestor of the
    // receiver (the controller whose view fills its window).
    void present(const std::shared_ptr<UIViewController>&, Animated, std::function<void()> completion = {});
    void dismiss(Animated, std::function<void()> completion = {});
    std::shared_ptr<UIViewController> presentedViewController() const { return m_presented; }
    // The controller that presented this one or one of its ancestors.
    std::shared_ptr<UIViewController> presentingViewController() const;
    UIModalPresentationStyle modalPresentationStyle() const { return m_modalPresentationStyle; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { m_modalPresentationStyle = style; }
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }
    static constexpr Foundation::Seconds modalTransitionDuration { 0.3 };

    // The nearest navigation / tab bar controller: this controller's own slot
    // (set by that container when it takes the controller) or its parent's.
    std::shared_ptr<UINavigationController> navigationController() const;
    void setNavigationController(std::weak_ptr<UINavigationController> controller) { m_navigationController = std::move(controller); }
    std::shared_ptr<UITabBarController> tabBarController() const;
    void setTabBarController(std::weak_ptr<UITabBarController> controller) { m_tabBarController = std::move(controller); }
    // What this controller shows in a navigation bar (made on first use).
    std::shared_ptr<UINavigationItem> navigationItem();
    // What this controller shows in a tab bar (made on first use, with its title).
    std::shared_ptr<UITabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<UITabBarItem> item) { m_tabBarItem = std::move(item); }
    // Where the controller points when a host shows it as a popover on a large
    // screen (share sheets, action sheets); nullptr for controllers never shown as one.
    const std::shared_ptr<UIPopoverPresentationController>& popoverPresentationController() const { return m_popover; }
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    // Automation: key properties for the dump ("title", "viewLoaded",
    // "appearance", ...). Overrides call the base first.
    virtual void automationProperties(Foundation::Value::Dictionary& into) const;

    std::shared_ptr<UIResponder> nextResponder() const override;

protected:
    UIViewController();
    // For controllers that a host may show as a popover.
    void makePopoverPresentationController();

private:
    std::shared_ptr<UIViewController> sharedController() { return std::static_pointer_cast<UIViewController>(shared_from_this()); }
    std::shared_ptr<UIViewController> presentationBase();
    void forwardAppearance(const std::function<void(UIViewController&)>&);
    void finishPresentation(const std::shared_ptr<UIViewController>& presented, bool coversPresenter, std::function<void()> completion);
    void finishDismissal(const std::shared_ptr<UIViewController>& presented, bool coversPresenter, std::function<void()> completion);

    std::shared_ptr<UIView> m_view;
    bool m_loadingView { false };
    AppearanceState m_appearanceState { AppearanceState::Disappeared };
    Animated m_appearanceAnimated { Animated::No };
    bool m_appearanceHookReachedBase { false };
    void runAppearanceHook(const char* name, void (UIViewController::*hook)(Animated), Animated);
    std::optional<std::string> m_title;
    std::optional<std::string> m_nibName;
    std::weak_ptr<UIViewController> m_parent;
    std::vector<std::shared_ptr<UIViewController>> m_children;
    std::shared_ptr<UIViewController> m_presented;
    std::weak_ptr<UIViewController> m_presenting;
    UIModalPresentationStyle m_modalPresentationStyle { UIModalPresentationStyle::automatic };
    bool m_beingPresented { false };
    bool m_beingDismissed { false };
    std::weak_ptr<UINavigationController> m_navigationController;
    std::weak_ptr<UITabBarController> m_tabBarController;
    bool m_hidesBottomBarWhenPushed { false };
    std::shared_ptr<UINavigationItem> m_navigationItem;
    std::shared_ptr<UITabBarItem> m_tabBarItem;
    std::shared_ptr<UIPopoverPresentationController> m_popover;
};

// Whether a presented controller in this style hides its presenter entirely
// (so the presenter disappears), as full-screen styles do.
bool coversPresenter(UIModalPresentationStyle);

} // namespace UIKit

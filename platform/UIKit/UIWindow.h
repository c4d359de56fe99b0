// UIWindow: the root of a view hierarchy that a host shows, holding the root
// view controller of one scene.
//
// Main thread only. A window starts hidden; makeKeyAndVisible() shows it and
// makes it the key window (the one that gets typed input and that the
// automation channel dumps). At most one window is key per process. The
// window owns its root controller; the controller's view fills the window,
// and views of presented controllers are placed above it. The window's
// scene is held weakly, as the scene holds its windows weakly: whoever
// created the window (the scene delegate) owns it.
//
// Changing the root of a visible window sends the old root's disappear and
// the new root's appear callbacks at once (no animation: a transition on the
// window is what makes a swap look smooth).
#pragma once

#include "UIKit/UIView.h"

#include <memory>

namespace UIKit {

class UIViewController;
class UIWindowScene;

class UIWindow : public UIView {
public:
    static std::shared_ptr<UIWindow> create(CGRect frame);
    // A window of the scene's screen size, attached to the scene.
    static std::shared_ptr<UIWindow> create(const std::shared_ptr<UIWindowScene>& scene);
    ~UIWindow() override;

    std::shared_ptr<UIViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<UIViewController>);

    void makeKeyAndVisible();
    void makeKey();
    bool isKeyWindow() const;
    static std::shared_ptr<UIWindow> keyWindow();
    // Hooks around key status.
    virtual void becomeKey() { }
    virtual void resignKey() { }

    std::shared_ptr<UIWindowScene> windowScene() const { return m_windowScene.lock(); }
    void setWindowScene(const std::shared_ptr<UIWindowScene>&);

    // The window shows or hides its root controller's content.
    void setHidden(bool hidden) override;

    // Runs the layout pass of the whole hierarchy at the next pass of the main
    // run loop (coalesced); views call it through setNeedsLayout().
    void scheduleLayoutPass();

    // Controllers presented in this window, bottom to top.
    std::vector<std::shared_ptr<UIViewController>> presentationStack() const;

    std::shared_ptr<UIWindow> window() const override;
    UIEdgeInsets safeAreaInsets() const override;
    void layoutSubviews() override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;
    std::shared_ptr<UIResponder> nextResponder() const override;

protected:
    explicit UIWindow(CGRect frame);

private:
    std::shared_ptr<UIWindow> sharedWindow() { return std::static_pointer_cast<UIWindow>(shared_from_this()); }
    void installRootView();

    std::shared_ptr<UIViewController> m_rootViewController;
    std::weak_ptr<UIWindowScene> m_windowScene;
    bool m_layoutPassScheduled { false };
};

} // namespace UIKit

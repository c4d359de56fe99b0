/*
 * Implements the window, a view that starts hidden and owns its root controller. It tracks the
 * single key window in a process-wide weak slot, registers itself with at most one scene, and
 * coalesces layout passes onto the main run loop. Root swaps and visibility changes drive the
 * controllers' appearance calls, and a swap sends both begin calls before either end call.
 * layoutSubviews sizes the root view and the views of presented controllers. Public entry points
 * check the main thread first.
 */
#include "UIKit/UIWindow.h"

#include "Foundation/RunLoop.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"

namespace UIKit {

namespace {

// Weak, so being key does not keep a window alive: once the window is destroyed, keyWindow()
// returns null.
std::weak_ptr<UIWindow>& keyWindowSlot()
{
    static std::weak_ptr<UIWindow> slot;
    return slot;
}

} // namespace

std::shared_ptr<UIWindow> UIWindow::create(CGRect frame)
{
    requireMainThread("UIWindow.init");
    return std::shared_ptr<UIWindow>(new UIWindow(frame));
}

std::shared_ptr<UIWindow> UIWindow::create(const std::shared_ptr<UIWindowScene>& scene)
{
    // Without a scene, the window takes the main screen's bounds. It is attached to the scene only
    // after it exists as a shared_ptr, because setWindowScene needs sharedWindow().
    auto window = create(scene ? scene->screen().bounds() : UIScreen::main().bounds());
    window->setWindowScene(scene);
    return window;
}

UIWindow::UIWindow(CGRect frame)
    : UIView(frame)
{
    // Windows start hidden, as the platform's do.
    UIView::setHidden(true);
}

UIWindow::~UIWindow() = default;

void UIWindow::installRootView()
{
    // Index 0 keeps the root view below the views of presented controllers.
    auto view = m_rootViewController->view();
    view->setFrame(bounds());
    insertSubview(view, 0);
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    requireMainThread("UIWindow.rootViewController");
    if (controller == m_rootViewController)
        return;
    // Keeps the window alive while the controller callbacks run, in case they drop the other
    // references.
    auto keep = shared_from_this();
    auto old = m_rootViewController;
    bool visible = !isHidden();

    // The order is: old root begins disappearing, its view is removed, the new view is installed,
    // the new root begins appearing, then the old root ends and the new root ends. Callbacks are
    // sent only while the window is visible.
    if (visible && old)
        old->beginAppearanceTransition(Appearance::Disappearing, Animated::No);
    if (old) {
        // The old view is removed only if it is still a subview of this window.
        if (auto oldView = old->viewIfLoaded(); oldView && oldView->superview().get() == this)
            oldView->removeFromSuperview();
    }
    m_rootViewController = std::move(controller);
    if (m_rootViewController)
        installRootView();
    if (visible && m_rootViewController)
        m_rootViewController->beginAppearanceTransition(Appearance::Appearing, Animated::No);
    if (visible && old)
        old->endAppearanceTransition();
    if (visible && m_rootViewController)
        m_rootViewController->endAppearanceTransition();
    setNeedsLayout();
}

void UIWindow::setHidden(bool hidden)
{
    requireMainThread("UIWindow.isHidden");
    if (hidden == isHidden())
        return;
    auto keep = shared_from_this();
    // The hidden state changes before the callbacks so that the controllers see it.
    UIView::setHidden(hidden);
    if (m_rootViewController) {
        m_rootViewController->beginAppearanceTransition(hidden ? Appearance::Disappearing : Appearance::Appearing, Animated::No);
        m_rootViewController->endAppearanceTransition();
    }
    // The slot is cleared before resignKey(), so isKeyWindow() is already false inside the hook.
    if (hidden && isKeyWindow()) {
        keyWindowSlot().reset();
        resignKey();
    }
    if (!hidden)
        setNeedsLayout();
}

void UIWindow::makeKeyAndVisible()
{
    requireMainThread("UIWindow.makeKeyAndVisible");
    setHidden(false);
    makeKey();
}

void UIWindow::makeKey()
{
    requireMainThread("UIWindow.makeKey");
    auto previous = keyWindowSlot().lock();
    if (previous.get() == this)
        return;
    // The slot is updated before the previous window resigns, so keyWindow() already names this
    // window during both hooks.
    keyWindowSlot() = sharedWindow();
    if (previous)
        previous->resignKey();
    becomeKey();
}

bool UIWindow::isKeyWindow() const
{
    return keyWindowSlot().lock().get() == this;
}

std::shared_ptr<UIWindow> UIWindow::keyWindow()
{
    return keyWindowSlot().lock();
}

void UIWindow::setWindowScene(const std::shared_ptr<UIWindowScene>& scene)
{
    requireMainThread("UIWindow.windowScene");
    auto old = m_windowScene.lock();
    if (old == scene)
        return;
    // Passing the current scene again returns above, so a window is never added to the same scene
    // twice.
    if (old)
        old->removeWindow(this);
    m_windowScene = scene;
    if (scene)
        scene->addWindow(sharedWindow());
}

void UIWindow::scheduleLayoutPass()
{
    // Calls made before the run loop gets to the dispatch are coalesced into one pass. The weak
    // capture lets a pending pass skip a window that has since been destroyed. Clearing the flag
    // before layout lets layout that asks again schedule a new pass.
    if (m_layoutPassScheduled)
        return;
    m_layoutPassScheduled = true;
    std::weak_ptr<UIWindow> weakWindow = sharedWindow();
    Foundation::RunLoop::main().dispatch([weakWindow] {
        auto window = weakWindow.lock();
        if (!window)
            return;
        window->m_layoutPassScheduled = false;
        window->layoutIfNeeded();
    });
}

std::vector<std::shared_ptr<UIViewController>> UIWindow::presentationStack() const
{
    std::vector<std::shared_ptr<UIViewController>> stack;
    if (!m_rootViewController)
        return stack;
    // The root itself is not in the stack; it starts at the root's first presented controller.
    for (auto presented = m_rootViewController->presentedViewController(); presented; presented = presented->presentedViewController())
        stack.push_back(presented);
    return stack;
}

std::shared_ptr<UIWindow> UIWindow::window() const
{
    // shared_from_this() on a const object yields a pointer to const, so the const is cast away to
    // match the return type.
    return std::const_pointer_cast<UIWindow>(std::static_pointer_cast<const UIWindow>(shared_from_this()));
}

UIEdgeInsets UIWindow::safeAreaInsets() const
{
    auto& screen = UIScreen::main();
    // Converts the screen's safe rectangle into insets of this window's frame, each clamped at
    // zero. With a screen 800 tall and a bottom inset of 34, a window reaching y = 800 gets a
    // bottom inset of 800 − 766 = 34, while a window ending at 700 gets 0.
    auto safe = UIEdgeInsetsInsetRect(screen.bounds(), screen.safeAreaInsets());
    auto mine = frame();
    return {
        std::max(0.0, safe.minY() - mine.minY()),
        std::max(0.0, safe.minX() - mine.minX()),
        std::max(0.0, mine.maxY() - safe.maxY()),
        std::max(0.0, mine.maxX() - safe.maxX()),
    };
}

void UIWindow::layoutSubviews()
{
    auto full = bounds();
    if (m_rootViewController) {
        if (auto view = m_rootViewController->viewIfLoaded(); view && view->superview().get() == this)
            view->setFrame(full);
    }
    for (auto& presented : presentationStack()) {
        auto view = presented->viewIfLoaded();
        if (!view || view->superview().get() != this)
            continue;
        // Full-screen styles cover the window; every other style is laid out as a sheet.
        switch (presented->modalPresentationStyle()) {
        case UIModalPresentationStyle::fullScreen:
        case UIModalPresentationStyle::overFullScreen:
        case UIModalPresentationStyle::overCurrentContext:
            view->setFrame(full);
            break;
        default: {
            // A sheet: below the status bar area, leaving a strip of the presenter visible.
            CGFloat top = safeAreaInsets().top + 10;
            view->setFrame(CGRect::make(full.origin.x, full.origin.y + top, full.size.width, full.size.height - top));
            break;
        }
        }
    }
}

void UIWindow::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIView::automationProperties(into);
    into["keyWindow"] = isKeyWindow();
}

std::shared_ptr<UIResponder> UIWindow::nextResponder() const
{
    // The responder chain continues from the window to its scene, or ends if the scene is gone.
    return windowScene();
}

} // namespace UIKit

/*
 * Keeps the stack of view controllers in m_stack and moves the screen from one top controller to
 * the next. Every public change first finishes any pending transition, then changes m_stack at
 * once and adopts the new controllers: each becomes a child, learns its navigation controller, and
 * has its item's change handler redraw the bar. It then calls transition() with the old top.
 * transition() puts the new top's view below the bar and sends appearance callbacks when on
 * screen. When animated, its finishing step waits in m_pendingTransition, with the run-loop entry
 * in m_pendingEntry, so that finishPendingTransition() can run it early. layOut() puts the bar
 * below the safe-area top and starts the top view's safe area below the bar.
 */
#include "UIKit/UINavigationController.h"

#include "Foundation/Check.h"
#include "Foundation/RunLoop.h"
#include "UIKit/MainThread.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"

#include <algorithm>

namespace UIKit {

std::shared_ptr<UINavigationController> UINavigationController::create(std::shared_ptr<UIViewController> rootViewController)
{
    requireMainThread("UINavigationController.init");
    auto navigation = std::shared_ptr<UINavigationController>(new UINavigationController);
    // The root is set without animation; a new controller is not on screen, so transition() takes
    // its silent path.
    if (rootViewController)
        navigation->setViewControllers({ std::move(rootViewController) }, Animated::No);
    return navigation;
}

std::shared_ptr<UINavigationController> UINavigationController::self()
{
    // shared_from_this() needs the controller to be owned by a shared_ptr; create() makes sure of
    // that.
    return std::static_pointer_cast<UINavigationController>(shared_from_this());
}

const std::shared_ptr<UINavigationBar>& UINavigationController::navigationBar()
{
    // The bar is made on first use and given a weak pointer back to this controller, which its
    // back button uses to pop.
    if (!m_navigationBar) {
        m_navigationBar = UINavigationBar::create();
        m_navigationBar->m_navigationController = self();
    }
    return m_navigationBar;
}

void UINavigationController::loadView()
{
    // The container fills the main screen's bounds, and the bar is added before any content view,
    // so placeTopView() can insert the top view below it.
    auto view = UIView::create(UIScreen::main().bounds());
    setView(view);
    view->addSubview(navigationBar());
    placeTopView();
}

void UINavigationController::viewDidLayoutSubviews()
{
    layOut();
}

void UINavigationController::layOut()
{
    // Does nothing before the view is loaded; setNavigationBarHidden() may call it that early.
    auto view = viewIfLoaded();
    if (!view)
        return;
    CGRect bounds = view->bounds();
    auto& bar = navigationBar();
    // Example: bounds (0,0,390,844) with a safe-area top of 47 give the bar the frame
    // (0,47,390,44). The top view then gets a container safe-area top of 91, or 0 while the bar is
    // hidden.
    bar->setFrame(CGRect::make(bounds.origin.x, bounds.origin.y + view->safeAreaInsets().top, bounds.width(), UINavigationBar::height));
    bar->setHidden(m_navigationBarHidden);
    if (auto top = topViewController()) {
        // Only a top view that placeTopView() has already put in our view is resized.
        if (auto topView = top->viewIfLoaded(); topView && topView->superview() == view) {
            topView->setFrame(bounds);
            // The screen lies under the bar; its safe area starts below it.
            topView->setContainerSafeAreaInsets({ m_navigationBarHidden ? 0 : bar->frame().maxY() - bounds.origin.y, 0, 0, 0 });
        }
    }
}

void UINavigationController::placeTopView()
{
    auto view = viewIfLoaded();
    auto top = topViewController();
    if (!view || !top)
        return;
    // Uses view(), not viewIfLoaded(), so the top's view is made here when it has none yet.
    auto topView = top->view();
    // Insertion below the bar keeps the bar drawn over the content; a view that is already ours is
    // not moved.
    if (topView->superview() != view)
        view->insertSubviewBelow(topView, navigationBar());
    // The stack has changed: the bar shows its new top item.
    navigationBar()->itemsDidChange();
    layOut();
}

bool UINavigationController::isOnScreen() const
{
    // Only a loaded view that is appearing or has appeared counts as on screen; otherwise, stack
    // changes send no appearance callbacks.
    return isViewLoaded()
        && (appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing);
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const
{
    // Climbs to the outermost parent, then follows its chain of presented controllers to the last
    // one. Example: a tab controller holding this one presents A, and A presents B, so B is the
    // result. With nothing presented, the result is our top.
    std::shared_ptr<const UIViewController> base = std::static_pointer_cast<const UIViewController>(shared_from_this());
    while (auto parent = base->parent())
        base = parent;
    if (auto presented = base->presentedViewController()) {
        while (presented->presentedViewController())
            presented = presented->presentedViewController();
        return presented;
    }
    return topViewController();
}

void UINavigationController::adopt(const std::shared_ptr<UIViewController>& controller)
{
    // A controller may already have this one as its parent, but no other parent; a nested
    // navigation controller and a duplicate on the stack are refused.
    QS_CHECK(controller != nullptr, "UINavigationController: a nil view controller");
    QS_CHECK(std::find(m_stack.begin(), m_stack.end(), controller) == m_stack.end(),
        "Pushing the same view controller instance more than once is not supported");
    QS_CHECK(!std::dynamic_pointer_cast<UINavigationController>(controller), "Pushing a navigation controller is not supported");
    QS_CHECK(!controller->parent() || controller->parent().get() == this,
        "UINavigationController: the view controller is already the child of another controller");
    addChild(controller);
    controller->setNavigationController(self());
    // The handler holds the bar weakly, so an item does not keep the bar alive. Any item change
    // makes the bar read its top item again.
    std::weak_ptr<UINavigationBar> bar = navigationBar();
    controller->navigationItem()->setChangeHandler([bar] {
        if (auto shown = bar.lock())
            shown->itemsDidChange();
    });
}

void UINavigationController::release(const std::shared_ptr<UIViewController>& controller)
{
    // The order is: remove the view only if it sits in our view, send willMoveToParent(nullptr)
    // before removeFromParent(), then clear the back pointer and the item handler so the item no
    // longer redraws our bar.
    if (auto view = controller->viewIfLoaded(); view && view->superview() == viewIfLoaded())
        view->removeFromSuperview();
    if (controller->parent().get() == this) {
        controller->willMoveToParent(nullptr);
        controller->removeFromParent();
    }
    controller->setNavigationController({});
    controller->navigationItem()->setChangeHandler({});
}

void UINavigationController::transition(const std::shared_ptr<UIViewController>& from,
    std::vector<std::shared_ptr<UIViewController>> removed, std::vector<std::shared_ptr<UIViewController>> adopted,
    Animated animated)
{
    // The caller has already changed m_stack, so the current top is the destination.
    auto to = topViewController();
    auto keep = self();
    // settle runs last on either path: it releases the removed controllers, sends didMoveToParent
    // to adopted ones that are still our children, and asks the parent to lay out again for
    // hidesBottomBar().
    auto settle = [keep, removed, adopted] {
        for (auto& controller : removed)
            keep->release(controller);
        for (auto& controller : adopted) {
            if (controller->parent() == keep)
                controller->didMoveToParent(keep);
        }
        keep->bottomBarMayHaveChanged();
    };

    // This path is taken off screen, or when the top did not change (for example,
    // setViewControllers() replacing only lower entries). Views are swapped without appearance
    // callbacks or delegate calls.
    if (!isOnScreen() || from == to) {
        if (from && from != to) {
            if (auto view = from->viewIfLoaded(); view && view->superview() == viewIfLoaded())
                view->removeFromSuperview();
        }
        placeTopView();
        settle();
        return;
    }

    // The order is: delegate willShow, the new view placed, old begins disappearing, new begins
    // appearing. The did-callbacks come in finish.
    if (auto delegate = this->delegate(); delegate && to)
        delegate->willShow(*this, *to, animated);
    placeTopView();
    if (from)
        from->beginAppearanceTransition(Appearance::Disappearing, animated);
    if (to)
        to->beginAppearanceTransition(Appearance::Appearing, animated);

    std::weak_ptr<UINavigationController> weakSelf = keep;
    auto finish = [weakSelf, from, to, animated, settle] {
        auto navigation = weakSelf.lock();
        if (!navigation)
            return;
        // The old view is removed only if the old controller is not the top again, so a view still
        // on show stays.
        if (from && from != navigation->topViewController()) {
            if (auto view = from->viewIfLoaded(); view && view->superview() == navigation->viewIfLoaded())
                view->removeFromSuperview();
        }
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
        settle();
        if (auto delegate = navigation->delegate(); delegate && to)
            delegate->didShow(*navigation, *to, animated);
    };
    // Without animation, every callback is sent before the push or pop returns.
    if (animated == Animated::No) {
        finish();
        return;
    }
    // The scheduled block holds the controller weakly. It clears m_pendingEntry before finishing,
    // so finishPendingTransition() does not cancel an entry that is already running.
    m_pendingTransition = std::move(finish);
    auto& loop = Foundation::RunLoop::main();
    m_pendingEntry = loop.schedule(loop.now() + transitionDuration, [weakSelf] {
        if (auto navigation = weakSelf.lock()) {
            navigation->m_pendingEntry = 0;
            navigation->finishPendingTransition();
        }
    });
}

void UINavigationController::finishPendingTransition()
{
    if (!m_pendingTransition)
        return;
    if (m_pendingEntry) {
        Foundation::RunLoop::main().cancel(m_pendingEntry);
        m_pendingEntry = 0;
    }
    // The member is cleared before finish runs, so a push or pop made from inside a callback finds
    // nothing pending and does not run finish twice.
    auto finish = std::move(m_pendingTransition);
    m_pendingTransition = nullptr;
    finish();
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, Animated animated)
{
    requireMainThread("UINavigationController.pushViewController");
    finishPendingTransition();
    auto from = topViewController();
    // adopt() comes before push_back because its duplicate check searches m_stack.
    adopt(controller);
    m_stack.push_back(controller);
    transition(from, {}, { controller }, animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewController(Animated animated)
{
    requireMainThread("UINavigationController.popViewController");
    finishPendingTransition();
    // With only the root, or nothing, on the stack, nothing changes and the result is nullptr.
    if (m_stack.size() < 2)
        return nullptr;
    auto popped = m_stack.back();
    m_stack.pop_back();
    // The popped controller is both the one moved away from and the one released, after its
    // disappearance ends.
    transition(popped, { popped }, {}, animated);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, Animated animated)
{
    requireMainThread("UINavigationController.popToViewController");
    finishPendingTransition();
    auto found = std::find(m_stack.begin(), m_stack.end(), controller);
    QS_CHECK(found != m_stack.end(), "Tried to pop to a view controller that doesn't exist.");
    // Example: popping [A,B,C,D] to B removes [C,D], from D to B. Popping to the current top
    // removes nothing and makes no transition.
    std::vector<std::shared_ptr<UIViewController>> removed(found + 1, m_stack.end());
    if (removed.empty())
        return {};
    auto from = topViewController();
    m_stack.erase(found + 1, m_stack.end());
    transition(from, removed, {}, animated);
    return removed;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewController(Animated animated)
{
    // An empty stack yields an empty result instead of failing the check in popToViewController().
    if (m_stack.empty())
        return {};
    return popToViewController(m_stack.front(), animated);
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, Animated animated)
{
    requireMainThread("UINavigationController.setViewControllers");
    finishPendingTransition();
    // The new list is checked for null and duplicate entries before anything changes, so a failed
    // check leaves the stack as it was.
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        QS_CHECK(controllers[i] != nullptr, "UINavigationController.setViewControllers: a nil view controller");
        QS_CHECK(std::find(controllers.begin() + long(i) + 1, controllers.end(), controllers[i]) == controllers.end(),
            "Pushing the same view controller instance more than once is not supported");
    }
    auto from = topViewController();
    std::vector<std::shared_ptr<UIViewController>> removed;
    // Example: from [A,B] to [B,C], A is removed, C is adopted, and B stays a child without being
    // adopted again; the move is from B to C.
    for (auto& old : m_stack) {
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end())
            removed.push_back(old);
    }
    std::vector<std::shared_ptr<UIViewController>> adopted;
    auto previous = m_stack;
    m_stack.clear();
    for (auto& controller : controllers) {
        if (std::find(previous.begin(), previous.end(), controller) == previous.end()) {
            adopt(controller);
            adopted.push_back(controller);
        }
        m_stack.push_back(controller);
    }
    transition(from, removed, adopted, animated);
}

void UINavigationController::setNavigationBarHidden(bool hidden, Animated)
{
    requireMainThread("UINavigationController.setNavigationBarHidden");
    // The animated flag is ignored. layOut() hides the bar and sets the top view's safe-area top
    // to 0.
    m_navigationBarHidden = hidden;
    layOut();
}

bool UINavigationController::hidesBottomBar() const
{
    // Starts at index 1, so a root that asks for hidesBottomBarWhenPushed never hides the bar.
    // Example: [root, A(hides), B] gives true.
    for (std::size_t i = 1; i < m_stack.size(); ++i) {
        if (m_stack[i]->hidesBottomBarWhenPushed())
            return true;
    }
    return false;
}

void UINavigationController::bottomBarMayHaveChanged()
{
    // Only a loaded parent view is marked, for example a tab bar controller's, which then reads
    // hidesBottomBar() again.
    if (auto parent = this->parent()) {
        if (auto view = parent->viewIfLoaded())
            view->setNeedsLayout();
    }
}

void UINavigationController::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIViewController::automationProperties(into);
    // Automation reads the stack depth, the bottom-bar state and the bar's visibility from these
    // keys.
    into["stackDepth"] = long(m_stack.size());
    into["hidesBottomBar"] = hidesBottomBar();
    into["navigationBarHidden"] = m_navigationBarHidden;
}

} // namespace UIKit

/*
 * Implements view loading, the appearance state machine, child containment and modal presentation.
 * Entry points update bookkeeping and then call the virtual hooks. beginAppearanceTransition and
 * endAppearanceTransition move m_appearanceState through Appearing→Appeared or
 * Disappearing→Disappeared and forward each step to children whose views sit inside this view.
 * present() and dismiss() work on the top ancestor or on the presenter, start the appearance
 * transitions at once, and end them in finishPresentation or finishDismissal, either before
 * returning or after modalTransitionDuration on the main run loop. The responder chain goes from
 * the view's superview to the parent controller, then to the presenter.
 */
#include "UIKit/UIViewController.h"

#include "Foundation/Check.h"
#include "Foundation/Console.h"
#include "Foundation/RunLoop.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIPopoverPresentationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITabBarItem.h"
#include "UIKit/UIWindow.h"

#include <algorithm>

namespace UIKit {

namespace {

// A process-wide slot that stays empty until setNibLoader fills it.
UIViewController::NibLoader& nibLoaderSlot()
{
    static UIViewController::NibLoader loader;
    return loader;
}

// Names used for the "appearance" automation property.
const char* appearanceStateName(AppearanceState state)
{
    switch (state) {
    case AppearanceState::Disappeared: return "disappeared";
    case AppearanceState::Appearing: return "appearing";
    case AppearanceState::Appeared: return "appeared";
    case AppearanceState::Disappearing: return "disappearing";
    }
    return "disappeared";
}

} // namespace

bool coversPresenter(UIModalPresentationStyle style)
{
    // Only fullScreen counts. With any other style, including overFullScreen, the presenter gets
    // no disappear/appear callbacks.
    return style == UIModalPresentationStyle::fullScreen;
}

std::shared_ptr<UIViewController> UIViewController::create()
{
    requireMainThread("UIViewController.init");
    // Built with new because the constructor is protected. Being owned by a shared_ptr from the
    // start is what makes shared_from_this work later.
    return std::shared_ptr<UIViewController>(new UIViewController);
}

UIViewController::UIViewController() = default;

UIViewController::~UIViewController() = default;

std::shared_ptr<UIView> UIViewController::view()
{
    loadViewIfNeeded();
    return m_view;
}

void UIViewController::loadViewIfNeeded()
{
    requireMainThread("UIViewController.view");
    if (m_view)
        return;
    // Catches a loadView that asks for view() while it runs, which would otherwise recurse without
    // end.
    QS_CHECK(!m_loadingView, "UIViewController.loadView asked for the view it is loading");
    // Keeps this controller alive even if loadView or viewDidLoad drops the last outside
    // reference.
    auto keep = shared_from_this();
    m_loadingView = true;
    loadView();
    m_loadingView = false;
    // An override that set no view still gets a plain screen-sized one, so viewDidLoad always sees
    // a view.
    if (!m_view)
        setView(UIView::create(UIScreen::main().bounds()));
    viewDidLoad();
}

void UIViewController::setView(std::shared_ptr<UIView> view)
{
    requireMainThread("UIViewController.view");
    if (m_view == view)
        return;
    // The old view's back-link is cleared only if it still points here, so a view already taken by
    // another controller keeps that link.
    if (m_view && m_view->owningViewController().get() == this)
        m_view->m_viewController.reset();
    m_view = std::move(view);
    if (m_view)
        m_view->m_viewController = std::static_pointer_cast<UIViewController>(shared_from_this());
}

void UIViewController::loadView()
{
    // The class registry installs the nib loader when it is first used; make
    // sure it has been, so a nib name is never silently ignored.
    if (m_nibName && !nibLoaderSlot())
        ClassRegistry::shared();
    if (m_nibName && nibLoaderSlot()) {
        // A loader that returns null falls back to the plain view below.
        if (auto view = nibLoaderSlot()(*this, *m_nibName)) {
            setView(std::move(view));
            return;
        }
    }
    setView(UIView::create(UIScreen::main().bounds()));
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem()
{
    requireMainThread("UIViewController.navigationItem");
    if (!m_navigationItem)
        m_navigationItem = UINavigationItem::create();
    return m_navigationItem;
}

std::shared_ptr<UITabBarItem> UIViewController::tabBarItem()
{
    requireMainThread("UIViewController.tabBarItem");
    // The item takes the title it has at this moment. setTitle notifies only the navigation item.
    if (!m_tabBarItem)
        m_tabBarItem = UITabBarItem::create(m_title);
    return m_tabBarItem;
}

void UIViewController::makePopoverPresentationController()
{
    m_popover = UIPopoverPresentationController::create();
}

void UIViewController::setNibLoader(NibLoader loader)
{
    nibLoaderSlot() = std::move(loader);
}

void UIViewController::willMoveToParent(const std::shared_ptr<UIViewController>&) { }
void UIViewController::didMoveToParent(const std::shared_ptr<UIViewController>&) { }

void UIViewController::forwardAppearance(const std::function<void(UIViewController&)>& step)
{
    // Works on a copy of m_children, so hooks that add or remove children don't disturb the loop.
    // Children whose views are unloaded or outside this view are skipped.
    if (!shouldAutomaticallyForwardAppearanceMethods() || !m_view)
        return;
    auto children = m_children;
    for (auto& child : children) {
        auto childView = child->viewIfLoaded();
        if (childView && childView->isDescendantOf(*m_view))
            step(*child);
    }
}

void UIViewController::beginAppearanceTransition(Appearance appearance, Animated animated)
{
    requireMainThread("UIViewController.beginAppearanceTransition");
    auto keep = shared_from_this();
    if (appearance == Appearance::Appearing) {
        // A repeat request in the same direction is ignored. For example, two Appearing begins
        // produce one viewWillAppear.
        if (m_appearanceState == AppearanceState::Appearing || m_appearanceState == AppearanceState::Appeared)
            return;
        loadViewIfNeeded();
        m_appearanceState = AppearanceState::Appearing;
        m_appearanceAnimated = animated;
        runAppearanceHook("viewWillAppear(_:)", &UIViewController::viewWillAppear, animated);
    } else {
        if (m_appearanceState == AppearanceState::Disappearing || m_appearanceState == AppearanceState::Disappeared)
            return;
        m_appearanceState = AppearanceState::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    // Forwarding happens after this controller's own hook, so a parent's will/did hook runs before
    // its children's.
    forwardAppearance([&](UIViewController& child) { child.beginAppearanceTransition(appearance, animated); });
}

void UIViewController::runAppearanceHook(const char* name, void (UIViewController::*hook)(Animated), Animated animated)
{
    // The base viewWillAppear and viewDidAppear set this flag. Only those two hooks are run
    // through here and checked.
    m_appearanceHookReachedBase = false;
    (this->*hook)(animated);
    if (!m_appearanceHookReachedBase)
        Foundation::systemLog(className() + "." + name + " did not call the superclass's implementation");
}

void UIViewController::endAppearanceTransition()
{
    requireMainThread("UIViewController.endAppearanceTransition");
    auto keep = shared_from_this();
    if (m_appearanceState == AppearanceState::Appearing) {
        m_appearanceState = AppearanceState::Appeared;
        // The did-hooks get the Animated value saved by beginAppearanceTransition.
        runAppearanceHook("viewDidAppear(_:)", &UIViewController::viewDidAppear, m_appearanceAnimated);
    } else if (m_appearanceState == AppearanceState::Disappearing) {
        m_appearanceState = AppearanceState::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        // Nothing was in progress, so nothing is forwarded either.
        return;
    }
    forwardAppearance([](UIViewController& child) { child.endAppearanceTransition(); });
}

void UIViewController::setTitle(std::optional<std::string> title)
{
    requireMainThread("UIViewController.title");
    m_title = std::move(title);
    // A navigation bar shows the title when its item has none.
    if (m_navigationItem)
        m_navigationItem->changed();
}

void UIViewController::addChild(const std::shared_ptr<UIViewController>& child)
{
    requireMainThread("UIViewController.addChild");
    QS_CHECK(child != nullptr && child.get() != this, "UIViewController.addChild: invalid child view controller");
    auto self = sharedController();
    // Adding a child to its current parent does nothing. A child with another parent is removed
    // from it first. didMoveToParent is left to the caller.
    if (child->parent() == self)
        return;
    if (child->parent())
        child->removeFromParent();
    child->willMoveToParent(self);
    m_children.push_back(child);
    child->m_parent = self;
}

void UIViewController::removeFromParent()
{
    requireMainThread("UIViewController.removeFromParent");
    auto parent = this->parent();
    if (!parent)
        return;
    auto self = sharedController();
    auto& siblings = parent->m_children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), self));
    // The parent link is cleared before didMoveToParent(nullptr), so the hook sees the child
    // already detached.
    m_parent.reset();
    didMoveToParent(nullptr);
}

std::shared_ptr<UIViewController> UIViewController::presentationBase()
{
    // Walks parent links to the top ancestor, which is the controller that actually presents.
    auto base = sharedController();
    while (auto parent = base->parent())
        base = parent;
    return base;
}

void UIViewController::present(const std::shared_ptr<UIViewController>& controller, Animated animated, std::function<void()> completion)
{
    requireMainThread("UIViewController.present");
    QS_CHECK(controller != nullptr, "UIViewController.present: Application tried to present a nil modal view controller");
    QS_CHECK(controller.get() != this && !controller->presentingViewController() && !controller->parent(),
        "UIViewController.present: Application tried to present modally a view controller that is already active");

    auto presenter = presentationBase();
    // Only one controller can be presented per presenter. A refused request only logs, and its
    // completion never runs.
    if (presenter->m_presented) {
        Foundation::systemLog("Attempt to present " + controller->className() + " on " + presenter->className()
            + " which is already presenting " + presenter->m_presented->className());
        return;
    }
    auto window = presenter->m_view ? presenter->m_view->window() : nullptr;
    if (!window) {
        Foundation::systemLog("Attempt to present " + controller->className() + " on " + presenter->className()
            + " whose view is not in the window hierarchy");
        return;
    }

    presenter->m_presented = controller;
    controller->m_presenting = presenter;
    controller->m_beingPresented = true;
    bool covers = coversPresenter(controller->m_modalPresentationStyle);

    // Loading the view here runs viewDidLoad before viewWillAppear.
    auto view = controller->view();
    window->addSubview(view);
    window->setNeedsLayout();
    controller->beginAppearanceTransition(Appearance::Appearing, animated);
    if (covers)
        presenter->beginAppearanceTransition(Appearance::Disappearing, animated);

    if (animated == Animated::No) {
        presenter->finishPresentation(controller, covers, std::move(completion));
        return;
    }
    std::weak_ptr<UIViewController> weakPresenter = presenter;
    auto& loop = Foundation::RunLoop::main();
    // The presenter is captured weakly, so if it is destroyed before the timer fires, finishing is
    // skipped. The presented controller is captured strongly and stays alive until then.
    loop.schedule(loop.now() + modalTransitionDuration, [weakPresenter, controller, covers, completion = std::move(completion)]() mutable {
        if (auto presenter = weakPresenter.lock())
            presenter->finishPresentation(controller, covers, std::move(completion));
    });
}

void UIViewController::finishPresentation(const std::shared_ptr<UIViewController>& presented, bool covers, std::function<void()> completion)
{
    presented->m_beingPresented = false;
    // The presented controller finishes appearing before a covered presenter finishes
    // disappearing, and the completion runs last.
    presented->endAppearanceTransition();
    if (covers)
        endAppearanceTransition();
    if (completion)
        completion();
}

void UIViewController::dismiss(Animated animated, std::function<void()> completion)
{
    requireMainThread("UIViewController.dismiss");
    // A presenter dismisses what it presents; a presented controller asks its presenter.
    auto presenter = m_presented ? sharedController() : presentingViewController();
    if (!presenter)
        return;
    auto presented = presenter->m_presented;
    // A second dismiss while one is in flight is ignored.
    if (!presented || presented->m_beingDismissed)
        return;
    presented->m_beingDismissed = true;

    // Controllers stacked above the one being dismissed go with it, silently.
    for (auto above = presented->m_presented; above; above = above->m_presented) {
        // Stacked controllers lose only their views here. They get no appearance callbacks.
        if (auto view = above->viewIfLoaded())
            view->removeFromSuperview();
    }

    bool covers = coversPresenter(presented->m_modalPresentationStyle);
    presented->beginAppearanceTransition(Appearance::Disappearing, animated);
    if (covers)
        presenter->beginAppearanceTransition(Appearance::Appearing, animated);

    if (animated == Animated::No) {
        presenter->finishDismissal(presented, covers, std::move(completion));
        return;
    }
    std::weak_ptr<UIViewController> weakPresenter = presenter;
    auto& loop = Foundation::RunLoop::main();
    loop.schedule(loop.now() + modalTransitionDuration, [weakPresenter, presented, covers, completion = std::move(completion)]() mutable {
        if (auto presenter = weakPresenter.lock())
            presenter->finishDismissal(presented, covers, std::move(completion));
    });
}

void UIViewController::finishDismissal(const std::shared_ptr<UIViewController>& presented, bool covers, std::function<void()> completion)
{
    // The view is removed before viewDidDisappear runs through endAppearanceTransition.
    if (auto view = presented->viewIfLoaded())
        view->removeFromSuperview();
    presented->endAppearanceTransition();
    // Stacked controllers lose their presenter links before the chain under the dismissed
    // controller is dropped.
    for (auto above = presented->m_presented; above; above = above->m_presented)
        above->m_presenting.reset();
    presented->m_presented.reset();
    presented->m_presenting.reset();
    presented->m_beingDismissed = false;
    // The link is cleared only if this presenter still holds this same controller.
    if (m_presented == presented)
        m_presented.reset();
    if (covers)
        endAppearanceTransition();
    if (completion)
        completion();
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const
{
    // A child inside a presented controller reports the presenter of its nearest presented
    // ancestor.
    if (auto presenter = m_presenting.lock())
        return presenter;
    if (auto parent = this->parent())
        return parent->presentingViewController();
    return nullptr;
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const
{
    if (auto own = m_navigationController.lock())
        return own;
    if (auto parent = this->parent())
        return parent->navigationController();
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const
{
    if (auto own = m_tabBarController.lock())
        return own;
    if (auto parent = this->parent())
        return parent->tabBarController();
    return nullptr;
}

void UIViewController::automationProperties(Foundation::Value::Dictionary& into) const
{
    if (m_title)
        into["title"] = *m_title;
    into["viewLoaded"] = isViewLoaded();
    into["appearance"] = appearanceStateName(m_appearanceState);
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const
{
    if (m_view) {
        if (auto superview = m_view->superview())
            return superview;
    }
    if (auto parent = this->parent())
        return parent;
    return presentingViewController();
}

} // namespace UIKit

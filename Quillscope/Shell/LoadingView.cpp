/*
 * Builds the dimming overlay and the full-screen activity controller around one shared indicator
 * factory, registers the three classes by name for nibs, and gives a helper that strips overlays
 * off a view. The overlay keeps its indicator as its first subview, which indicator() relies on.
 * The activity controller places its indicator with a fixed frame instead of constraints.
 */
#include "Shell/LoadingView.h"

#include "Foundation/Check.h"
#include "Shell/UIViewLayout.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIScreen.h"

namespace Quillscope {

namespace {

// This factory is what a nib reaches, so any nib naming LoadingView stops the app; only create
// makes one.
const UIKit::ClassRegistration<LoadingView, UIKit::UIView> loadingRegistration("LoadingView", [](auto& c) {
    c.factory([]() -> std::shared_ptr<LoadingView> { Foundation::fatalError("init(coder:) has not been implemented"); });
});
const UIKit::ClassRegistration<ActivityViewController, UIKit::UIViewController> activityRegistration("ActivityViewController");
// Binds the nib's "vActivityContainer" outlet to the weak member, so the controller does not keep
// the container alive.
const UIKit::ClassRegistration<SplashActivityViewController, UIKit::UIViewController> splashRegistration(
    "SplashActivityViewController", [](auto& c) { c.outlet("vActivityContainer", &SplashActivityViewController::vActivityContainer); });

constexpr UIKit::CGFloat indicatorSide = 50;

std::shared_ptr<UIKit::LoadingIndicatorView> makeIndicator(UIKit::CGRect frame)
{
    return UIKit::LoadingIndicatorView::create(frame, UIKit::LoadingIndicatorView::Type::multipleScalingBalls,
        UIKit::UIColor::named("navTintColor"), 0);
}

} // namespace

std::shared_ptr<LoadingView> LoadingView::create()
{
    UIKit::requireMainThread("LoadingView.init");
    std::shared_ptr<LoadingView> view(new LoadingView);
    view->setBackgroundColor(UIKit::UIColor::black().withAlphaComponent(0.3));
    auto indicator = makeIndicator(UIKit::CGRect::zero());
    // The indicator must be a subview before its centring constraints can refer to the superview,
    // and being the first subview is what indicator() looks for.
    view->addSubview(indicator);
    centerYInSuperview(*indicator, 0);
    centerXInSuperview(*indicator, 0);
    setHeight(*indicator, Comparator::equalToConstant, indicatorSide);
    setWidth(*indicator, Comparator::equalToConstant, indicatorSide);
    indicator->startAnimating();
    return view;
}

LoadingView::LoadingView()
    : UIView(UIKit::CGRect::zero())
{
}

std::shared_ptr<UIKit::LoadingIndicatorView> LoadingView::indicator() const
{
    // Gives none when the overlay has no subviews or its first subview is not an indicator, as
    // happens after a view is inserted in front of it.
    return subviews().empty() ? nullptr : std::dynamic_pointer_cast<UIKit::LoadingIndicatorView>(subviews().front());
}

void removeLoadingViews(UIKit::UIView& view)
{
    std::vector<std::shared_ptr<UIKit::UIView>> overlays;
    for (auto& subview : view.subviews()) {
        if (std::dynamic_pointer_cast<LoadingView>(subview))
            overlays.push_back(subview);
    }
    // Removal waits until the walk is over, so the sequence being walked is not changed under it.
    for (auto& overlay : overlays)
        overlay->removeFromSuperview();
}

std::shared_ptr<ActivityViewController> ActivityViewController::create()
{
    UIKit::requireMainThread("ActivityViewController.init");
    return std::shared_ptr<ActivityViewController>(new ActivityViewController);
}

void ActivityViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // Centred on the screen, not on the view, and it does not follow later size changes.
    auto screen = UIKit::UIScreen::main().bounds();
    // On a 390 × 844 screen the frame is (170, 397, 50, 50).
    auto frame = UIKit::CGRect::make((screen.size.width - indicatorSide) * 0.5, (screen.size.height - indicatorSide) * 0.5,
        indicatorSide, indicatorSide);
    auto indicator = makeIndicator(frame);
    auto tint = UIKit::UIColor::named("navTintColor");
    // Without the named colour the view gets no background colour rather than a dimmed one.
    view()->setBackgroundColor(tint ? std::optional(tint->withAlphaComponent(0.3)) : std::nullopt);
    view()->addSubview(indicator);
    indicator->startAnimating();
}

std::shared_ptr<SplashActivityViewController> SplashActivityViewController::create()
{
    UIKit::requireMainThread("SplashActivityViewController.init");
    std::shared_ptr<SplashActivityViewController> controller(new SplashActivityViewController);
    controller->setNibName("SplashActivityViewController");
    return controller;
}

} // namespace Quillscope

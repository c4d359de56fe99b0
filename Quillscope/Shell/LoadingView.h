// The app's busy indicators on the scaling-balls loading indicator:
//
// - LoadingView: an overlay that dims what lies beneath it (black at 30 %)
//   and keeps a 50 × 50 point indicator centred in whatever area it covers
//   (the view that adds it gives it its frame or constraints);
//   removeLoadingViews() takes every such overlay off a view again.
// - ActivityViewController: a whole screen tinted "navTintColor" at 30 % with
//   the indicator in the middle of the main screen (a fixed frame).
// - SplashActivityViewController: a nib-made controller with an outlet for
//   the container of an activity view.
// - Router: a holder of one ActivityViewController.
//
// The indicator is coloured "navTintColor" (its own default colour when the
// catalogue has none), has no inner margin, starts at once and never stops.
// Main thread only.
#pragma once

#include "UIKit/LoadingIndicatorView.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

#include <memory>

namespace Quillscope {

class LoadingView : public UIKit::UIView {
public:
    // init(): made in code only; a nib naming it stops the app
    // ("init(coder:) has not been implemented"), and there is no frame initialiser.
    static std::shared_ptr<LoadingView> create();
    std::shared_ptr<UIKit::LoadingIndicatorView> indicator() const;

protected:
    LoadingView();
};

// Removes every direct subview of `view` that is a LoadingView; deeper ones stay.
void removeLoadingViews(UIKit::UIView& view);

class ActivityViewController : public UIKit::UIViewController {
public:
    static std::shared_ptr<ActivityViewController> create();
    void viewDidLoad() override;

protected:
    ActivityViewController() = default;
};

class SplashActivityViewController : public UIKit::UIViewController {
public:
    // From its nib, "SplashActivityViewController".
    static std::shared_ptr<SplashActivityViewController> create();
    std::weak_ptr<UIKit::UIView> vActivityContainer;

protected:
    SplashActivityViewController() = default;
};

class Router {
public:
    std::shared_ptr<ActivityViewController> activityVC;
};

} // namespace Quillscope

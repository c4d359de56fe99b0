// UIHostingController: a UIKit view controller whose view shows a SwiftUI view.
//
// The content is any View, or any value with a `View body() const` (the
// app's own views, such as the splash). The controller's view is a
// HostingView: the system background colour, with the content laid out in
// its safe area (and beyond, where the content ignores the safe area).
//
// The content is turned into UIKit views when the view loads. The hosting
// view then watches the observable objects that the content puts into the
// environment: when one announces a change, the content is rendered again on
// the next turn of the main run loop (one render for any number of changes
// in one turn), with the animation of the change when it was made inside
// withAnimation, and the UIKit views are brought up to date (View::updateUIView).
//
// Main thread only, like every view controller.
#pragma once

#include "Combine/AnyCancellable.h"
#include "SwiftUI/Animation.h"
#include "SwiftUI/View.h"
#include "UIKit/UIViewController.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace SwiftUI {

class HostingView : public UIKit::UIView {
public:
    static std::shared_ptr<HostingView> create(const View& rootView);
    void layoutSubviews() override;
    // Renders the content again now (also what a watched change schedules).
    void render();
    // Renders that have run, the first one included.
    std::uint64_t renderCount() const { return m_renderCount; }

private:
    HostingView(View rootView);
    void scheduleRender(std::optional<Animation>);
    void watch(const std::vector<std::shared_ptr<Combine::ObservableObject>>&);

    View m_rootView;
    std::shared_ptr<HostedView> m_content;
    std::vector<std::pair<std::weak_ptr<Combine::ObservableObject>, Combine::AnyCancellable>> m_watched;
    bool m_renderScheduled { false };
    std::optional<Animation> m_pendingAnimation;
    std::uint64_t m_renderCount { 0 };
};

class UIHostingControllerBase : public UIKit::UIViewController {
public:
    void loadView() override;

protected:
    UIHostingControllerBase() = default;
    virtual View makeBody() const = 0;
};

template<typename Content>
class UIHostingController : public UIHostingControllerBase {
public:
    static std::shared_ptr<UIHostingController> create(Content rootView)
    {
        return std::shared_ptr<UIHostingController>(new UIHostingController(std::move(rootView)));
    }

    const Content& rootView() const { return m_rootView; }

protected:
    View makeBody() const override { return View(m_rootView); }

private:
    explicit UIHostingController(Content rootView) : m_rootView(std::move(rootView)) { }

    Content m_rootView;
};

} // namespace SwiftUI

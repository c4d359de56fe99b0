// UIHostingController: a UIKit view controller whose view shows a SwiftUI view.
//
// The content is any View, or any value with a `View body() const` (the
// app's own views, such as the splash). The controller's view is a
// HostingView: the system background colour, with the content laid out in
// its safe area (and beyond, where the content ignores the safe area).
// The content is turned into UIKit views once, when the view loads.
//
// Main thread only, like every view controller.
#pragma once

#include "SwiftUI/View.h"
#include "UIKit/UIViewController.h"

#include <memory>
#include <type_traits>

namespace SwiftUI {

class HostingView : public UIKit::UIView {
public:
    static std::shared_ptr<HostingView> create(const View& rootView);
    void layoutSubviews() override;

private:
    HostingView();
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
    View makeBody() const override
    {
        if constexpr (std::is_base_of_v<View, Content>)
            return m_rootView;
        else
            return m_rootView.body();
    }

private:
    explicit UIHostingController(Content rootView) : m_rootView(std::move(rootView)) { }

    Content m_rootView;
};

} // namespace SwiftUI

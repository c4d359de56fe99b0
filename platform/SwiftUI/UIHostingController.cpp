#include "SwiftUI/UIHostingController.h"

#include "UIKit/UIScreen.h"

namespace SwiftUI {

std::shared_ptr<HostingView> HostingView::create(const View& rootView)
{
    auto view = std::shared_ptr<HostingView>(new HostingView);
    view->addSubview(rootView.makeUIView());
    return view;
}

HostingView::HostingView()
    : UIView(UIKit::UIScreen::main().bounds())
{
    // The system background in the light appearance.
    setBackgroundColor(UIKit::UIColor::white());
}

void HostingView::layoutSubviews()
{
    auto safe = UIKit::UIEdgeInsetsInsetRect(bounds(), safeAreaInsets());
    for (auto& subview : subviews()) {
        auto* content = dynamic_cast<HostedView*>(subview.get());
        if (!content)
            continue;
        HostedView::place(*this, *content, alignedRect(safe, content->sizeThatFits(safe.size), Alignment::center));
    }
}

void UIHostingControllerBase::loadView()
{
    setView(HostingView::create(makeBody()));
}

} // namespace SwiftUI

/*
 * Wraps a representable's UIKit view in a HostedView so it can take part in SwiftUI layout.
 * makeRepresentableHost builds the wrapper around the view returned by makeUIView. On later
 * renders, representedView hands that same UIKit view back so updateUIView can change it.
 */
#include "SwiftUI/UIViewRepresentable.h"

#include <cmath>

namespace SwiftUI::Detail {

namespace {

class RepresentableHostView final : public HostedView {
public:
    static std::shared_ptr<RepresentableHostView> create(const std::shared_ptr<UIKit::UIView>& content)
    {
        auto view = std::shared_ptr<RepresentableHostView>(new RepresentableHostView);
        view->m_content = content;
        // A null view gives an empty wrapper that still takes up space.
        if (content)
            view->addSubview(content);
        return view;
    }
    const std::shared_ptr<UIKit::UIView>& content() const { return m_content; }

    CGSize sizeThatFits(CGSize proposal) const override
    {
        // Takes exactly the offered size, with a non-finite dimension counted as 0. A VStack
        // therefore measures it as 0 high both when offering 0 and when offering infinity, so its
        // flexibility is 0.
        return { std::isfinite(proposal.width) ? proposal.width : 0, std::isfinite(proposal.height) ? proposal.height : 0 };
    }
    void layoutSubviews() override
    {
        // The UIKit view is resized to fill the wrapper on each layout.
        if (m_content)
            m_content->setFrame(bounds());
    }

private:
    RepresentableHostView() : HostedView(CGRect::zero()) { }
    std::shared_ptr<UIKit::UIView> m_content;
};

} // namespace

std::shared_ptr<HostedView> makeRepresentableHost(const std::shared_ptr<UIKit::UIView>& content)
{
    return RepresentableHostView::create(content);
}

std::shared_ptr<UIKit::UIView> representedView(HostedView& host)
{
    auto* representable = dynamic_cast<RepresentableHostView*>(&host);
    // Gives nullptr for any host that makeRepresentableHost did not make.
    return representable ? representable->content() : nullptr;
}

} // namespace SwiftUI::Detail

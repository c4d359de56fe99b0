// UIViewRepresentable: a plain UIKit view shown among SwiftUI views.
//
// A representable is any value with
//
//     std::shared_ptr<UIKit::UIView> makeUIView(SwiftUI::UIViewRepresentableContext&) const;
//     void updateUIView(const std::shared_ptr<UIKit::UIView>&, SwiftUI::UIViewRepresentableContext&) const;
//
// and becomes a View by conversion (View(representable)). makeUIView runs
// once for each identity of the view: while the view keeps its place and
// identity, later renders call updateUIView on the same UIKit view; a new
// identity makes a new one, and the old one is released with the SwiftUI
// view that held it (there is no coordinator and no separate dismantling
// step, so a UIKit view that runs something stops it when it goes). The
// representable fills the space it is offered and its UIKit view is sized to
// it. Main thread only.
#pragma once

#include "SwiftUI/View.h"

#include <typeinfo>

namespace SwiftUI {

struct UIViewRepresentableContext {
    const Environment& environment;
};

namespace Detail {

// The hosted view around a representable's UIKit view.
std::shared_ptr<HostedView> makeRepresentableHost(const std::shared_ptr<UIKit::UIView>& content);
std::shared_ptr<UIKit::UIView> representedView(HostedView& host);

template<typename Representable>
struct RepresentableNode final : View::Node {
    Representable representable;
    explicit RepresentableNode(Representable representable) : representable(std::move(representable)) { }

    std::shared_ptr<HostedView> make(const Environment& environment) const override
    {
        UIViewRepresentableContext context { environment };
        auto host = makeRepresentableHost(representable.makeUIView(context));
        host->setKind(typeid(*this));
        return host;
    }
    std::shared_ptr<HostedView> update(const std::shared_ptr<HostedView>& existing, const Environment& environment) const override
    {
        if (!existing || existing->kind() != &typeid(*this))
            return make(environment);
        UIViewRepresentableContext context { environment };
        representable.updateUIView(representedView(*existing), context);
        return existing;
    }
};

} // namespace Detail

template<ViewRepresentable Representable>
View::View(Representable representable)
    : m_node(std::make_shared<Detail::RepresentableNode<Representable>>(std::move(representable)))
{
}

} // namespace SwiftUI

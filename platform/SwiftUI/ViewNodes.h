// Building blocks for view descriptions, shared by the SwiftUI view files
// (not for the app): leaf and container nodes that keep their UIKit view on
// update when the description keeps its kind, and modifier nodes.
#pragma once

#include "SwiftUI/View.h"

#include <functional>
#include <typeinfo>

namespace SwiftUI::Detail {

// A view with no hosted children (text, colours, shapes).
template<typename ViewType>
struct LeafNode : View::Node {
    virtual std::shared_ptr<ViewType> makeLeaf() const = 0;
    virtual void configure(ViewType&, const Environment&) const { }

    std::shared_ptr<HostedView> make(const Environment& environment) const override
    {
        auto view = makeLeaf();
        view->setKind(typeid(*this));
        configure(*view, environment);
        return view;
    }
    std::shared_ptr<HostedView> update(const std::shared_ptr<HostedView>& existing, const Environment& environment) const override
    {
        if (!existing || existing->kind() != &typeid(*this))
            return make(environment);
        configure(static_cast<ViewType&>(*existing), environment);
        existing->setNeedsDisplay();
        existing->setNeedsLayout();
        return existing;
    }
};

// A view whose content descriptions become its hosted children, in order.
template<typename ViewType>
struct ContainerNode : View::Node {
    std::vector<View> content;

    virtual std::shared_ptr<ViewType> makeShell() const = 0;
    virtual void configure(ViewType&) const { }

    std::shared_ptr<HostedView> make(const Environment& environment) const override
    {
        auto view = makeShell();
        view->setKind(typeid(*this));
        configure(*view);
        for (auto& child : content)
            view->addSubview(child.node()->make(environment));
        return view;
    }
    std::shared_ptr<HostedView> update(const std::shared_ptr<HostedView>& existing, const Environment& environment) const override
    {
        if (!existing || existing->kind() != &typeid(*this))
            return make(environment);
        configure(static_cast<ViewType&>(*existing));
        updateHostedChildren(*existing, content, environment);
        existing->setNeedsLayout();
        return existing;
    }
};

// A modifier without a view of its own: it changes the environment for its
// content, or the view its content became.
struct ModifierNode final : View::Node {
    std::shared_ptr<const View::Node> content;
    std::function<void(Environment&)> environment;
    std::function<void(HostedView&)> view;

    Environment inner(const Environment& outer) const
    {
        Environment changed = outer;
        if (environment)
            environment(changed);
        return changed;
    }
    std::shared_ptr<HostedView> make(const Environment& outer) const override
    {
        auto made = content->make(inner(outer));
        if (view)
            view(*made);
        return made;
    }
    std::shared_ptr<HostedView> update(const std::shared_ptr<HostedView>& existing, const Environment& outer) const override
    {
        auto updated = content->update(existing, inner(outer));
        if (view)
            view(*updated);
        return updated;
    }
};

View modified(const std::shared_ptr<const View::Node>& content, std::function<void(Environment&)> environment,
    std::function<void(HostedView&)> view);

template<typename NodeType>
View makeView(std::shared_ptr<NodeType> node)
{
    return View(std::shared_ptr<const View::Node>(std::move(node)));
}

// During a render, the hosting view learns which observable objects the
// descriptions put into the environment, so that it can watch them.
class EnvironmentObjectCollector {
public:
    EnvironmentObjectCollector();
    ~EnvironmentObjectCollector();
    const std::vector<std::shared_ptr<Combine::ObservableObject>>& objects() const { return m_objects; }
    static void note(const std::shared_ptr<Combine::ObservableObject>&);

private:
    EnvironmentObjectCollector* m_previous;
    std::vector<std::shared_ptr<Combine::ObservableObject>> m_objects;
};

} // namespace SwiftUI::Detail

/*
 * Builds the UIKit side of Button: a ButtonNode makes or updates a ButtonView, which holds a
 * ButtonControl filling its bounds, and the label's hosted views sit inside that control. A tap
 * reaches the control, which runs the action. On update, the view is reused when its kind matches,
 * and the label view is swapped only when the label node returns a different one.
 */
#include "SwiftUI/Button.h"

#include "SwiftUI/ViewNodes.h"
#include "UIKit/UIControl.h"

namespace SwiftUI {

namespace {

// The control a tap reaches; it holds the label's views.
class ButtonControl final : public UIKit::UIControl {
public:
    static std::shared_ptr<ButtonControl> create() { return std::shared_ptr<ButtonControl>(new ButtonControl); }
    std::function<void()> action;

    // A disabled or hidden control refuses the tap and reports false. The base tap runs first,
    // then the action; copying the action into run keeps that function alive even if running it
    // replaces the control's action.
    bool tap() override
    {
        if (!isEnabled() || isHidden())
            return false;
        UIControl::tap();
        if (auto run = action)
            run();
        return true;
    }

    void automationProperties(Foundation::Value::Dictionary& into) const override
    {
        UIControl::automationProperties(into);
        into["button"] = true;
        if (auto title = labelText(*this))
            into["title"] = *title;
    }

private:
    ButtonControl() : UIControl(CGRect::zero()) { }

    // The first text inside the label, as the dump shows it.
    static std::optional<std::string> labelText(const UIKit::UIView& view)
    {
        // Searches depth first in subview order: a subview whose properties carry a string "text"
        // wins, otherwise its own subtree is searched before the next sibling.
        for (auto& subview : view.subviews()) {
            Foundation::Value::Dictionary properties;
            subview->automationProperties(properties);
            if (auto text = properties.find("text"); text != properties.end() && text->second.asString())
                return *text->second.asString();
            if (auto inner = labelText(*subview))
                return inner;
        }
        return std::nullopt;
    }
};

class ButtonView final : public HostedView {
public:
    static std::shared_ptr<ButtonView> create()
    {
        auto view = std::shared_ptr<ButtonView>(new ButtonView);
        view->m_control = ButtonControl::create();
        view->addSubview(view->m_control);
        return view;
    }
    ButtonControl& control() const { return *m_control; }

    CGSize sizeThatFits(CGSize proposal) const override
    {
        auto label = this->label();
        return label ? label->sizeThatFits(proposal) : CGSize {};
    }
    void layoutSubviews() override
    {
        m_control->setFrame(bounds());
        if (auto label = this->label())
            place(*m_control, *label, alignedRect(bounds(), label->sizeThatFits(bounds().size), Alignment::center));
    }
    // Gives the first hosted label view that is not leaving. Views marked as leaving stay in the
    // control until they go but are skipped, so sizing and layout follow the current label.
    std::shared_ptr<HostedView> label() const
    {
        auto children = hostedLabelViews();
        return children.empty() ? nullptr : children.front();
    }
    std::vector<std::shared_ptr<HostedView>> hostedLabelViews() const
    {
        std::vector<std::shared_ptr<HostedView>> children;
        for (auto& subview : m_control->subviews()) {
            if (auto hosted = std::dynamic_pointer_cast<HostedView>(subview); hosted && !hosted->isLeaving())
                children.push_back(std::move(hosted));
        }
        return children;
    }

private:
    ButtonView() : HostedView(CGRect::zero()) { }
    std::shared_ptr<ButtonControl> m_control;
};

struct ButtonNode final : View::Node {
    std::function<void()> action;
    View label { nullptr };

    std::shared_ptr<HostedView> make(const Environment& environment) const override
    {
        auto view = ButtonView::create();
        view->setKind(typeid(*this));
        view->control().action = action;
        view->control().addSubview(label.node()->make(environment));
        return view;
    }
    std::shared_ptr<HostedView> update(const std::shared_ptr<HostedView>& existing, const Environment& environment) const override
    {
        // When there is no view, or it is of another kind, the whole view is rebuilt. Otherwise
        // the existing view keeps its control, and only the action and the label are refreshed.
        if (!existing || existing->kind() != &typeid(*this))
            return make(environment);
        auto& view = static_cast<ButtonView&>(*existing);
        view.control().action = action;
        auto current = view.label();
        auto updated = label.node()->update(current, environment);
        // The label node may hand back the current view, updated in place, or a new one. Only a
        // new one replaces it, and the old view is removed from the control first.
        if (updated != current) {
            if (current)
                current->removeFromSuperview();
            view.control().addSubview(updated);
        }
        view.setNeedsLayout();
        return existing;
    }
};

} // namespace

Button::Button(std::function<void()> action, View label)
    : View([&] {
        auto node = std::make_shared<ButtonNode>();
        node->action = std::move(action);
        node->label = std::move(label);
        return std::shared_ptr<const Node>(std::move(node));
    }())
{
}

} // namespace SwiftUI

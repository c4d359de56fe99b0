// UIAlertController: an alert or an action sheet, presented like any
// controller (present(alert, Animated::Yes)).
//
// It holds a title, a message, its actions in the order added and, for the
// alert style only, text fields whose configuration handlers run when they
// are added. At most one action may have the cancel style. Its view is a
// UIAlertControllerView (the dimmed backdrop and the card with the texts,
// fields and buttons); the automation dump shows its texts and actions.
//
// chooseAction() is what a user's tap on a button does, for hosts, the
// automation channel and tests: an enabled action of a presented alert
// dismisses it (animated) and then runs the action's handler, which can
// still reach the alert and its text fields.
//
// Main thread only.
#pragma once

#include "UIKit/UIAlertAction.h"
#include "UIKit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UIKit {

class UITextField;

class UIAlertController : public UIViewController {
public:
    enum class Style { actionSheet, alert };
    using TextFieldConfiguration = std::function<void(const std::shared_ptr<UITextField>&)>;

    static std::shared_ptr<UIAlertController> create(std::optional<std::string> title, std::optional<std::string> message,
        Style preferredStyle);

    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> message) { m_message = std::move(message); }
    Style preferredStyle() const { return m_style; }

    void addAction(const std::shared_ptr<UIAlertAction>& action);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return m_actions; }
    const std::shared_ptr<UIAlertAction>& preferredAction() const { return m_preferredAction; }
    void setPreferredAction(std::shared_ptr<UIAlertAction> action);

    void addTextField(TextFieldConfiguration configurationHandler = {});
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return m_textFields; }

    // The user's choice of the first enabled action with this title; false
    // when there is none or the alert is not presented.
    bool chooseAction(const std::string& title);
    bool chooseAction(const std::shared_ptr<UIAlertAction>& action);
    // The keyboard's choices: Return chooses the preferred action, or else
    // the only enabled action that is not the cancel one; Escape chooses the
    // cancel action. False when there is no such action.
    bool chooseDefaultAction();
    bool chooseCancelAction();

    void loadView() override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    UIAlertController(Style style) : m_style(style) { }

private:
    std::optional<std::string> m_message;
    Style m_style;
    std::vector<std::shared_ptr<UIAlertAction>> m_actions;
    std::shared_ptr<UIAlertAction> m_preferredAction;
    std::vector<std::shared_ptr<UITextField>> m_textFields;
    bool m_choosing { false };
};

} // namespace UIKit

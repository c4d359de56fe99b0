/*
 * Implements the alert controller. Actions and text fields are collected, the view is a
 * UIAlertControllerView built on load, and a chosen action becomes a dismissal followed by its
 * handler. Every choose method ends in chooseAction(action), whose m_choosing flag lets one choice
 * through until its dismissal completes.
 */
#include "UIKit/UIAlertController.h"

#include "Foundation/Check.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIAlertControllerView.h"
#include "UIKit/UITextField.h"

#include <algorithm>

namespace UIKit {

namespace {

constexpr CGFloat fieldWidth = 270;
constexpr CGFloat initialFieldHeight = 24;
constexpr CGFloat initialFieldSpacing = 8;

} // namespace

std::shared_ptr<UIAlertController> UIAlertController::create(std::optional<std::string> title,
    std::optional<std::string> message, Style preferredStyle)
{
    requireMainThread("UIAlertController.init");
    auto alert = std::shared_ptr<UIAlertController>(new UIAlertController(preferredStyle));
    alert->setTitle(std::move(title));
    alert->m_message = std::move(message);
    // An alert lies over its presenter, which stays on screen.
    alert->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    // On large screens an action sheet shows as a popover.
    if (preferredStyle == Style::actionSheet)
        alert->makePopoverPresentationController();
    return alert;
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action)
{
    requireMainThread("UIAlertController.addAction");
    QS_CHECK(action != nullptr, "UIAlertController.addAction: nil action");
    // Only the cancel style is limited to one; default and destructive actions may repeat.
    if (action->style() == UIAlertAction::Style::cancel) {
        for (auto& existing : m_actions)
            QS_CHECK(existing->style() != UIAlertAction::Style::cancel,
                "UIAlertController can only have one action with a style of UIAlertActionStyleCancel");
    }
    m_actions.push_back(action);
    // viewIfLoaded() keeps this from loading the view just to refresh it.
    if (auto view = std::dynamic_pointer_cast<UIAlertControllerView>(viewIfLoaded()))
        view->reload();
}

void UIAlertController::setPreferredAction(std::shared_ptr<UIAlertAction> action)
{
    requireMainThread("UIAlertController.preferredAction");
    // The action must be added first; null clears the preferred action.
    QS_CHECK(!action || std::find(m_actions.begin(), m_actions.end(), action) != m_actions.end(),
        "The -preferredAction of an alert controller must be contained in its -actions");
    m_preferredAction = std::move(action);
}

void UIAlertController::addTextField(TextFieldConfiguration configurationHandler)
{
    requireMainThread("UIAlertController.addTextField");
    QS_CHECK(m_style == Style::alert, "Text fields can only be added to an alert controller of style UIAlertControllerStyleAlert");
    // Each new field starts below the earlier ones: the third (index 2) is at y = 2 × (24 + 8) =
    // 64.
    CGFloat y = CGFloat(m_textFields.size()) * (initialFieldHeight + initialFieldSpacing);
    auto field = UITextField::create(CGRect::make(0, y, fieldWidth, initialFieldHeight));
    m_textFields.push_back(field);
    // The handler runs after the field is stored and before the reload, so the view shows the
    // configured field.
    if (configurationHandler)
        configurationHandler(field);
    if (auto view = std::dynamic_pointer_cast<UIAlertControllerView>(viewIfLoaded()))
        view->reload();
}

void UIAlertController::loadView()
{
    setView(UIAlertControllerView::create(std::static_pointer_cast<UIAlertController>(shared_from_this())));
}

bool UIAlertController::chooseAction(const std::string& title)
{
    for (auto& action : m_actions) {
        // Comparing the optional title with a string skips actions without a title; a disabled
        // action with the title is passed over for a later enabled one.
        if (action->title() == title && action->isEnabled())
            return chooseAction(action);
    }
    return false;
}

bool UIAlertController::chooseAction(const std::shared_ptr<UIAlertAction>& action)
{
    requireMainThread("UIAlertController.chooseAction");
    // m_choosing refuses a second choice while the first dismissal is pending; the alert must be
    // presented and not already leaving.
    if (!action || !action->isEnabled() || m_choosing || !presentingViewController() || isBeingDismissed())
        return false;
    if (std::find(m_actions.begin(), m_actions.end(), action) == m_actions.end())
        return false;
    m_choosing = true;
    // Fields give up the keyboard before the alert goes.
    for (auto& field : m_textFields)
        field->resignFirstResponder();
    // The handler runs once the alert is gone, and keeps it alive while it runs.
    auto self = std::static_pointer_cast<UIAlertController>(shared_from_this());
    dismiss(Animated::Yes, [self, action] {
        self->m_choosing = false;
        if (action->handler())
            action->handler()(action);
    });
    return true;
}

bool UIAlertController::chooseDefaultAction()
{
    // A preferred action is chosen even if others are enabled; if it is disabled, chooseAction
    // refuses and the result is false.
    if (m_preferredAction)
        return chooseAction(m_preferredAction);
    std::shared_ptr<UIAlertAction> only;
    for (auto& action : m_actions) {
        if (action->style() == UIAlertAction::Style::cancel || !action->isEnabled())
            continue;
        // Two candidates make the choice ambiguous: with OK, Delete and Cancel the result is
        // false, with OK and Cancel it is OK.
        if (only)
            return false;
        only = action;
    }
    return only && chooseAction(only);
}

bool UIAlertController::chooseCancelAction()
{
    for (auto& action : m_actions) {
        // Only one cancel action can exist; a disabled one is refused by chooseAction.
        if (action->style() == UIAlertAction::Style::cancel)
            return chooseAction(action);
    }
    return false;
}

void UIAlertController::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIViewController::automationProperties(into);
    into["alertStyle"] = std::string(m_style == Style::alert ? "alert" : "actionSheet");
    // An absent message leaves the key out, and an untitled action has no title entry.
    if (m_message)
        into["message"] = *m_message;
    Foundation::Value::Array actions;
    for (auto& action : m_actions) {
        Foundation::Value::Dictionary entry;
        if (action->title())
            entry["title"] = *action->title();
        entry["style"] = UIAlertAction::styleName(action->style());
        entry["enabled"] = action->isEnabled();
        entry["preferred"] = action == m_preferredAction;
        actions.emplace_back(std::move(entry));
    }
    into["actions"] = std::move(actions);
    Foundation::Value::Array fields;
    for (auto& field : m_textFields)
        fields.emplace_back(field->text().value_or(std::string()));
    into["textFields"] = std::move(fields);
}

} // namespace UIKit

// UIAlertControllerView: what an alert or an action sheet looks like, the
// root view of a presented UIAlertController.
//
// The view covers its window and dims what lies under it. An alert is a
// card of 270 points in the middle: the title (bold), the message, the text
// fields, then the buttons (two side by side, more stacked). An action sheet
// is a card along the bottom edge with the title and message in grey and
// one row per action, and the cancel action in a card of its own below it.
// Default actions are blue, destructive ones red, the cancel action and the
// preferred action bold. A tap on a button chooses its action
// (UIAlertController::chooseAction).
//
// reload() rebuilds the cards from the controller's title, message, actions
// and text fields. Main thread only.
#pragma once

#include "UIKit/UIView.h"

#include <memory>
#include <vector>

namespace UIKit {

class UIAlertController;

class UIAlertControllerView : public UIView {
public:
    static std::shared_ptr<UIAlertControllerView> create(const std::shared_ptr<UIAlertController>&);

    void reload();
    void layoutSubviews() override;

    static constexpr CGFloat alertWidth = 270;

protected:
    UIAlertControllerView(CGRect frame, std::weak_ptr<UIAlertController> controller);

private:
    std::weak_ptr<UIAlertController> m_controller;
    std::shared_ptr<UIView> m_card;
    std::shared_ptr<UIView> m_cancelCard;
    CGSize m_cardSize;
    CGSize m_cancelCardSize;
};

} // namespace UIKit

/*
 * Builds the dimmed, screen-sized view that draws a UIAlertController as a centred alert or a
 * bottom action sheet. reload() reads the controller's title, message, text fields and actions,
 * drops any earlier cards, and stacks labels, fields and AlertActionButton rows from the top of a
 * rounded card, storing the heights it reaches in m_cardSize and m_cancelCardSize.
 * layoutSubviews() only places those cards, using the stored sizes. Buttons and view hold the
 * controller weakly and pass a tap to chooseAction, so nothing here keeps the controller alive.
 */
#include "UIKit/UIAlertControllerView.h"

#include "QuartzCore/CALayer.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITextField.h"

#include <algorithm>

namespace UIKit {

namespace {

constexpr CGFloat padding = 16;
constexpr CGFloat alertButtonHeight = 44;
constexpr CGFloat sheetButtonHeight = 57;
constexpr CGFloat sheetMargin = 8;
constexpr CGFloat sheetMaximumWidth = 420;
constexpr CGFloat fieldHeight = 28;
constexpr CGFloat fieldSpacing = 8;
constexpr CGFloat hairline = 0.5;

const UIColor backdropColour { 0, 0, 0, 0.4 };
const UIColor cardColour { 0.96, 0.96, 0.96, 1 };
const UIColor separatorColour { 0.78, 0.78, 0.80, 1 };
const UIColor highlightColour { 0.85, 0.85, 0.87, 1 };
const UIColor blue { 0, 0.478, 1, 1 };
const UIColor red { 1, 0.231, 0.188, 1 };
const UIColor grey { 0.45, 0.45, 0.47, 1 };

// One button of the card: its action's title in the action's style.
class AlertActionButton : public UIControl {
public:
    // The label ignores touches so taps reach the control. A disabled action is only drawn at 0.4
    // alpha here; its tap still goes to UIControl::tap and chooseAction. The accessibility
    // identifier is the title, so two actions with the same title share one identifier.
    static std::shared_ptr<AlertActionButton> create(std::weak_ptr<UIAlertController> controller, std::shared_ptr<UIAlertAction> action, bool bold)
    {
        auto button = std::shared_ptr<AlertActionButton>(new AlertActionButton(std::move(controller), std::move(action)));
        auto label = UILabel::create();
        label->setText(button->m_action->title());
        label->setTextAlignment(NSTextAlignment::center);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.6);
        label->setFont(bold ? UIFont::boldSystemFont(17) : UIFont::systemFont(17));
        label->setTextColor(button->m_action->style() == UIAlertAction::Style::destructive ? red : blue);
        label->setUserInteractionEnabled(false);
        if (!button->m_action->isEnabled())
            label->setAlpha(0.4);
        button->addSubview(label);
        button->m_label = label;
        button->setAccessibilityIdentifier(button->m_action->title());
        return button;
    }

    // Returns false without acting when the controller is gone or the base control declines the
    // tap; otherwise the result is whatever chooseAction returns.
    bool tap() override
    {
        auto controller = m_controller.lock();
        if (!controller || !UIControl::tap())
            return false;
        return controller->chooseAction(m_action);
    }

    // The 8-point inset on each side keeps a margin when the label shrinks long titles, down to
    // 60% of 17 points.
    void layoutSubviews() override { m_label->setFrame(bounds().insetBy(8, 0)); }

protected:
    // Clearing the background with nullopt when not highlighted lets the card colour show through
    // again.
    void stateDidChange() override { setBackgroundColor(isHighlighted() ? std::optional(highlightColour) : std::nullopt); }

private:
    AlertActionButton(std::weak_ptr<UIAlertController> controller, std::shared_ptr<UIAlertAction> action)
        : UIControl(CGRect::zero())
        , m_controller(std::move(controller))
        , m_action(std::move(action))
    {
    }

    // Weak, like the view's own reference, so a button never keeps the controller alive; a tap
    // after the controller is gone does nothing.
    std::weak_ptr<UIAlertController> m_controller;
    std::shared_ptr<UIAlertAction> m_action;
    std::shared_ptr<UILabel> m_label;
};

// Clipping makes button highlights and separators follow the 14-point rounded corners.
std::shared_ptr<UIView> makeCard()
{
    auto card = UIView::create();
    card->setBackgroundColor(cardColour);
    card->layer()->setCornerRadius(14);
    card->setClipsToBounds(true);
    return card;
}

// The label is one line tall (the font's lineHeight) and spans the card less padding on both
// sides: for a 270-point alert it sits at x 16 and is 238 wide. Long text shrinks to 70% rather
// than wrapping.
std::shared_ptr<UILabel> makeLabel(const std::string& text, std::shared_ptr<UIFont> font, UIColor colour, CGFloat y, CGFloat width)
{
    auto label = UILabel::create(CGRect::make(padding, y, width - 2 * padding, font->lineHeight()));
    label->setText(text);
    label->setFont(std::move(font));
    label->setTextColor(colour);
    label->setTextAlignment(NSTextAlignment::center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.7);
    return label;
}

// Separators ignore touches: the vertical line between two side-by-side buttons overlaps the right
// button, and taps on it must reach that button.
void addSeparator(UIView& card, CGRect frame)
{
    auto line = UIView::create(frame);
    line->setBackgroundColor(separatorColour);
    line->setUserInteractionEnabled(false);
    card.addSubview(line);
}

} // namespace

std::shared_ptr<UIAlertControllerView> UIAlertControllerView::create(const std::shared_ptr<UIAlertController>& controller)
{
    requireMainThread("UIAlertControllerView.init");
    // The view covers the main screen's bounds. reload runs at once so m_cardSize is set before
    // the first layout pass.
    auto view = std::shared_ptr<UIAlertControllerView>(new UIAlertControllerView(UIScreen::main().bounds(), controller));
    view->setBackgroundColor(backdropColour);
    view->reload();
    return view;
}

UIAlertControllerView::UIAlertControllerView(CGRect frame, std::weak_ptr<UIAlertController> controller)
    : UIView(frame)
    , m_controller(std::move(controller))
{
}

// Can be called again at any time: the old cards leave the view before new ones are built. Once
// the controller is gone it returns early and leaves the existing cards in place.
void UIAlertControllerView::reload()
{
    requireMainThread("UIAlertControllerView.reload");
    auto controller = m_controller.lock();
    if (!controller)
        return;
    if (m_card)
        m_card->removeFromSuperview();
    if (m_cancelCard)
        m_cancelCard->removeFromSuperview();
    m_cancelCard.reset();
    m_card = makeCard();
    addSubview(m_card);

    bool sheet = controller->preferredStyle() == UIAlertController::Style::actionSheet;
    // A sheet fills the width less two margins, capped at 420: a 400-point window gives min(420,
    // 384) = 384, a 1000-point window gives 420.
    CGFloat width = sheet ? std::min(sheetMaximumWidth, bounds().size.width - 2 * sheetMargin) : alertWidth;
    CGFloat y = 0;
    // Top and bottom margins are added only when the title or the message has text, so a card
    // without either starts with its fields or buttons.
    bool hasText = (controller->title() && !controller->title()->empty()) || (controller->message() && !controller->message()->empty());
    if (hasText)
        y += sheet ? 14 : 20;
    if (auto title = controller->title(); title && !title->empty()) {
        auto label = makeLabel(*title, sheet ? UIFont::boldSystemFont(13) : UIFont::boldSystemFont(17), sheet ? grey : UIColor::black(), y, width);
        m_card->addSubview(label);
        y += label->bounds().size.height + 2;
    }
    if (auto message = controller->message(); message && !message->empty()) {
        auto label = makeLabel(*message, UIFont::systemFont(13), sheet ? grey : UIColor::black(), y, width);
        m_card->addSubview(label);
        y += label->bounds().size.height;
    }
    if (hasText)
        y += sheet ? 14 : 16;
    // Each field takes 28 points plus 8 spacing. After the last field the spacing is swapped for
    // padding, so two fields add 2 × 36 + 8 = 80 points.
    for (auto& field : controller->textFields()) {
        field->setFrame(CGRect::make(padding, y, width - 2 * padding, fieldHeight));
        field->setBackgroundColor(UIColor::white());
        field->setBorderStyle(UITextBorderStyle::roundedRect);
        m_card->addSubview(field);
        y += fieldHeight + fieldSpacing;
    }
    if (!controller->textFields().empty())
        y += padding - fieldSpacing;

    std::vector<std::shared_ptr<UIAlertAction>> rows;
    std::shared_ptr<UIAlertAction> cancel;
    // If several actions have the cancel style, only the last one is kept and shown.
    for (auto& action : controller->actions()) {
        if (action->style() == UIAlertAction::Style::cancel)
            cancel = action;
        else
            rows.push_back(action);
    }
    // An alert keeps its cancel button among the others: last when stacked, first when side by side.
    if (!sheet && cancel) {
        if (rows.size() == 1)
            rows.insert(rows.begin(), cancel);
        else
            rows.push_back(cancel);
        cancel.reset();
    }
    // The cancel action is always bold. The preferred action is bold as well.
    auto isBold = [&](const std::shared_ptr<UIAlertAction>& action) {
        return action->style() == UIAlertAction::Style::cancel || action == controller->preferredAction();
    };
    std::weak_ptr<UIAlertController> weakController = controller;
    CGFloat buttonHeight = sheet ? sheetButtonHeight : alertButtonHeight;
    // Only an alert with exactly two rows puts them side by side. An alert with one row or three
    // or more stacks them, and a sheet always stacks.
    if (!sheet && rows.size() == 2) {
        addSeparator(*m_card, CGRect::make(0, y, width, hairline));
        for (std::size_t i = 0; i < 2; ++i) {
            auto button = AlertActionButton::create(weakController, rows[i], isBold(rows[i]));
            // With width 270 the buttons are 135 wide, at x 0 and x 135, just below the horizontal
            // hairline.
            button->setFrame(CGRect::make(CGFloat(i) * width / 2, y + hairline, width / 2, buttonHeight));
            m_card->addSubview(button);
        }
        addSeparator(*m_card, CGRect::make(width / 2, y, hairline, buttonHeight + hairline));
        y += buttonHeight + hairline;
    } else {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A hairline precedes each row unless nothing lies above it, so a card with no text
            // and no fields starts directly with its first button. Each later row then adds 0.5 +
            // 44 (alert) or 0.5 + 57 (sheet).
            if (y > 0)
                addSeparator(*m_card, CGRect::make(0, y, width, hairline));
            y += y > 0 ? hairline : 0;
            auto button = AlertActionButton::create(weakController, rows[i], isBold(rows[i]));
            button->setFrame(CGRect::make(0, y, width, buttonHeight));
            m_card->addSubview(button);
            y += buttonHeight;
        }
    }
    // layoutSubviews uses this height to place the card and compares this width to spot a resized
    // window.
    m_cardSize = { width, y };
    // Only a sheet gets here with a cancel action, because the alert branch above has already
    // moved its cancel into the rows. The cancel card is white and one 57-point row tall.
    if (cancel) {
        m_cancelCard = makeCard();
        m_cancelCard->setBackgroundColor(UIColor::white());
        auto button = AlertActionButton::create(weakController, cancel, true);
        button->setFrame(CGRect::make(0, 0, width, sheetButtonHeight));
        m_cancelCard->addSubview(button);
        addSubview(m_cancelCard);
        m_cancelCardSize = { width, sheetButtonHeight };
    }
    setNeedsLayout();
}

// Does nothing until reload has built a card, or once the controller is gone.
void UIAlertControllerView::layoutSubviews()
{
    auto controller = m_controller.lock();
    if (!controller || !m_card)
        return;
    CGRect area = bounds();
    if (controller->preferredStyle() == UIAlertController::Style::alert) {
        m_card->setFrame(CGRect::make(area.midX() - m_cardSize.width / 2, area.midY() - m_cardSize.height / 2, m_cardSize.width, m_cardSize.height));
        return;
    }
    // A sheet spans the window's width (up to a limit): a resized window builds it again.
    if (CGFloat width = std::min(sheetMaximumWidth, area.size.width - 2 * sheetMargin); width != m_cardSize.width)
        reload();
    // reload() above has already refreshed m_cardSize, so this pass places the rebuilt cards.
    // Example: height 800 and bottom safe inset 34 give bottom 758; the cancel card spans 701–758
    // and the main card ends at 758 − 65 = 693.
    CGFloat bottom = area.maxY() - sheetMargin - safeAreaInsets().bottom;
    CGFloat x = area.midX() - m_cardSize.width / 2;
    if (m_cancelCard) {
        m_cancelCard->setFrame(CGRect::make(x, bottom - m_cancelCardSize.height, m_cancelCardSize.width, m_cancelCardSize.height));
        bottom -= m_cancelCardSize.height + sheetMargin;
    }
    m_card->setFrame(CGRect::make(x, bottom - m_cardSize.height, m_cardSize.width, m_cardSize.height));
}

} // namespace UIKit

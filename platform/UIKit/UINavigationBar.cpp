/*
 * Draws a navigation bar whose content comes from the navigation controller's stack. The top view
 * controller's navigation item supplies the title and the bar button items, and the item just
 * below it supplies the back button's title. layoutSubviews rebuilds the button list on each pass,
 * reusing the buttons already shown for the same item, placing the back button and left items from
 * the left and right items from the right, then fitting the title into the space left. draw paints
 * the background, a bottom line and that title. A tap goes to the button's item, or for the back
 * button to tapBackButton, which pops the stack.
 */
#include "UIKit/UINavigationBar.h"

#include "UIKit/MainThread.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace UIKit {

namespace {

// Horizontal spacing in points, used by layoutSubviews and preferredWidth.
constexpr CGFloat edgeMargin = 8;
constexpr CGFloat itemSpacing = 4;
constexpr CGFloat minimumButtonWidth = 44;
constexpr CGFloat buttonPadding = 8;
constexpr CGFloat itemFontSize = 17;

// The back button's chevron, a template image with room after it for the title.
std::shared_ptr<UIImage> backChevron()
{
    // Drawn once, on first use, into a 19×21 context at scale 3 and shared by every back button;
    // function-local static initialisation runs only once.
    static const std::shared_ptr<UIImage> chevron = [] {
        UIGraphicsBeginImageContextWithOptions({ 19, 21 }, CoreGraphics::Opaque::No, 3);
        cairo_t* cr = UIGraphicsGetCurrentContext()->cairo();
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_set_line_width(cr, 3);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, 11, 2);
        cairo_line_to(cr, 2.5, 10.5);
        cairo_line_to(cr, 11, 19);
        cairo_stroke(cr);
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        // Template rendering lets the button tint the chevron with its tint colour.
        return image->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
    }();
    return chevron;
}

// What a system item shows: its word, or a sign for the ones the platform draws as icons.
std::optional<std::string> systemItemTitle(UIBarButtonItem::SystemItem item)
{
    using Item = UIBarButtonItem::SystemItem;
    switch (item) {
    case Item::done: return "Done";
    case Item::cancel: return "Cancel";
    case Item::edit: return "Edit";
    case Item::save: return "Save";
    case Item::undo: return "Undo";
    case Item::redo: return "Redo";
    case Item::add: return "+";
    case Item::close:
    case Item::stop: return "✕";
    case Item::refresh: return "↻";
    case Item::action: return "⇪";
    case Item::reply: return "↩";
    case Item::compose: return "✎";
    case Item::search: return "⌕";
    case Item::play: return "▶";
    case Item::pause: return "⏸";
    case Item::rewind: return "⏪";
    case Item::fastForward: return "⏩";
    case Item::flexibleSpace:
    // Space items have no title, and layoutSubviews does not show them.
    case Item::fixedSpace: return std::nullopt;
    // Any system item not listed above shows its own name.
    default: return UIBarButtonItem::systemItemName(item);
    }
}

// The control that shows the back button (no item) or one bar button item.
class UINavigationBarButton : public UIButton {
public:
    static std::shared_ptr<UINavigationBarButton> create(std::weak_ptr<UINavigationBar> bar, std::shared_ptr<UIBarButtonItem> item)
    {
        return std::shared_ptr<UINavigationBarButton>(new UINavigationBarButton(std::move(bar), std::move(item)));
    }

    const std::shared_ptr<UIBarButtonItem>& item() const { return m_item; }
    bool isBackButton() const { return !m_item; }

    void refresh(const UINavigationBar& bar)
    {
        // System blue is used when the bar sets no tint; an item's own tint, below, takes
        // precedence over the bar's.
        UIColor barTint = bar.tintColor().value_or(UIColor::systemBlue());
        if (!m_item) {
            setImage(backChevron(), State::normal);
            setTitle(bar.backButtonTitle(), State::normal);
            setTitleFont(UIFont::systemFont(itemFontSize));
            setTintColor(barTint);
            setContentHorizontalAlignment(ContentHorizontalAlignment::left);
            return;
        }
        std::optional<std::string> title = m_item->title();
        // A system item's word or sign is used only when the item sets neither a title nor an
        // image.
        if (!title && !m_item->image() && m_item->systemItem())
            title = systemItemTitle(*m_item->systemItem());
        setImage(m_item->image(), State::normal);
        setTitle(title, State::normal);
        // Both the done style and the done system item get the bold font.
        bool bold = m_item->style() == UIBarButtonItem::Style::done || m_item->systemItem() == UIBarButtonItem::SystemItem::done;
        setTitleFont(bold ? UIFont::boldSystemFont(itemFontSize) : UIFont::systemFont(itemFontSize));
        setTintColor(m_item->tintColor().value_or(barTint));
        setEnabled(m_item->isEnabled());
        setAccessibilityIdentifier(m_item->accessibilityIdentifier());
    }

    CGFloat preferredWidth(CGFloat limit) const
    {
        CGFloat width = intrinsicContentSize().width;
        // Example: content 30 wide gives max(44, 30 + 16) = 46; a limit of 20 then cuts it to 20,
        // and a negative limit gives 0.
        if (m_item)
            width = std::max(minimumButtonWidth, width + 2 * buttonPadding);
        return std::min(width, std::max<CGFloat>(0, limit));
    }

    // The name UserInput::tapBarButton knows the button by.
    void automationProperties(Foundation::Value::Dictionary& into) const override
    {
        UIButton::automationProperties(into);
        // The back button reports "back". Items prefer the accessibility identifier over the
        // title, and with neither no key is written.
        if (!m_item)
            into["barButton"] = "back";
        else if (auto name = m_item->accessibilityIdentifier() ? m_item->accessibilityIdentifier() : m_item->title())
            into["barButton"] = *name;
    }

    bool tap() override
    {
        // Goes on only when the base button handles the tap. The back button reports false if the
        // bar no longer exists.
        if (!UIButton::tap())
            return false;
        if (m_item)
            return m_item->tap();
        auto bar = m_bar.lock();
        return bar && bar->tapBackButton();
    }

protected:
    UINavigationBarButton(std::weak_ptr<UINavigationBar> bar, std::shared_ptr<UIBarButtonItem> item)
        : UIButton(CGRect::zero(), ButtonType::system), m_bar(std::move(bar)), m_item(std::move(item)) { }

private:
    // The bar owns its buttons through m_buttons, so a weak back-reference avoids a reference
    // cycle.
    std::weak_ptr<UINavigationBar> m_bar;
    std::shared_ptr<UIBarButtonItem> m_item;
};

} // namespace

std::shared_ptr<UINavigationBar> UINavigationBar::create(CGRect frame)
{
    requireMainThread("UINavigationBar.init");
    return std::shared_ptr<UINavigationBar>(new UINavigationBar(frame));
}

std::shared_ptr<UINavigationItem> UINavigationBar::topItem() const
{
    auto navigation = navigationController();
    auto top = navigation ? navigation->topViewController() : nullptr;
    // No navigation controller, or no top view controller, gives nullptr.
    return top ? top->navigationItem() : nullptr;
}

std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const
{
    auto navigation = navigationController();
    // The item below the top one needs at least two view controllers on the stack.
    if (!navigation || navigation->viewControllers().size() < 2)
        return nullptr;
    auto& stack = navigation->viewControllers();
    return stack[stack.size() - 2]->navigationItem();
}

std::optional<std::string> UINavigationBar::displayedTitle() const
{
    auto navigation = navigationController();
    auto top = navigation ? navigation->topViewController() : nullptr;
    if (!top)
        return std::nullopt;
    // The navigation item's title takes precedence over the view controller's own title.
    if (auto title = top->navigationItem()->title())
        return title;
    return top->title();
}

bool UINavigationBar::showsBackButton() const
{
    auto item = topItem();
    if (!item || !backItem() || item->hidesBackButton())
        return false;
    // Left items replace the back button unless the item asks for them to sit beside it.
    return item->leftBarButtonItems().empty() || item->leftItemsSupplementBackButton();
}

std::string UINavigationBar::backButtonTitle() const
{
    auto previous = backItem();
    if (!previous)
        return "Back";
    // Fallback order: the previous item's backBarButtonItem title, the previous item's title, the
    // previous view controller's title, then "Back".
    if (auto& back = previous->backBarButtonItem(); back && back->title())
        return *back->title();
    if (previous->title())
        return *previous->title();
    // backItem being non-null means a navigation controller with at least two view controllers
    // exists, so neither the call nor the index below fails here.
    auto& stack = navigationController()->viewControllers();
    if (auto title = stack[stack.size() - 2]->title())
        return *title;
    return "Back";
}

bool UINavigationBar::tapBackButton()
{
    requireMainThread("UINavigationBar.tapBackButton");
    // A hidden bar, or a bar without a back button, ignores the tap and reports false.
    if (!showsBackButton() || isHidden())
        return false;
    if (auto navigation = navigationController())
        return navigation->popViewController(Animated::Yes) != nullptr;
    return false;
}

std::shared_ptr<UIView> UINavigationBar::backButton() const
{
    for (auto& button : m_buttons) {
        // Every entry layoutSubviews puts in m_buttons is a UINavigationBarButton, and the casts
        // here rely on that.
        if (std::static_pointer_cast<UINavigationBarButton>(button)->isBackButton())
            return button;
    }
    return nullptr;
}

std::shared_ptr<UIView> UINavigationBar::buttonFor(const std::shared_ptr<UIBarButtonItem>& item) const
{
    for (auto& button : m_buttons) {
        // A null item matches nothing, so the back button is found only through backButton().
        if (item && std::static_pointer_cast<UINavigationBarButton>(button)->item() == item)
            return button;
    }
    return nullptr;
}

void UINavigationBar::itemsDidChange()
{
    // Layout rebuilds the buttons and the title rect, and display redraws the title.
    setNeedsLayout();
    setNeedsDisplay();
}

std::shared_ptr<UIFont> UINavigationBar::titleFont() const
{
    return m_titleTextAttributes.font ? m_titleTextAttributes.font : UIFont::boldSystemFont(17);
}

void UINavigationBar::layoutSubviews()
{
    // The buttons the top item asks for, keeping those already shown.
    auto item = topItem();
    std::vector<std::shared_ptr<UIBarButtonItem>> left, right;
    if (item) {
        left = item->leftBarButtonItems();
        right = item->rightBarButtonItems();
    }
    auto visible = [](const std::shared_ptr<UIBarButtonItem>& barItem) {
        auto system = barItem->systemItem();
        return !system || (*system != UIBarButtonItem::SystemItem::flexibleSpace && *system != UIBarButtonItem::SystemItem::fixedSpace);
    };
    // Each button is handed a weak reference to this bar.
    std::weak_ptr<UINavigationBar> weakBar = std::static_pointer_cast<UINavigationBar>(shared_from_this());
    // Moving the old buttons out lets take() claim the reusable ones. Whatever is still left in
    // previous afterwards is removed from the view.
    std::vector<std::shared_ptr<UIView>> previous = std::move(m_buttons);
    m_buttons.clear();
    // Reuses the button showing this exact item (nullptr for the back button), or else creates and
    // adds one. Either way the button is refreshed and appended to m_buttons in layout order.
    auto take = [&](const std::shared_ptr<UIBarButtonItem>& barItem) {
        auto found = std::find_if(previous.begin(), previous.end(),
            [&](auto& view) { return std::static_pointer_cast<UINavigationBarButton>(view)->item() == barItem; });
        std::shared_ptr<UINavigationBarButton> button;
        if (found != previous.end()) {
            button = std::static_pointer_cast<UINavigationBarButton>(*found);
            previous.erase(found);
        } else {
            button = UINavigationBarButton::create(weakBar, barItem);
            addSubview(button);
        }
        button->refresh(*this);
        m_buttons.push_back(button);
        return button;
    };

    CGRect area = bounds();
    // Buttons are never taller than the bar's fixed height, even when the bounds are taller.
    CGFloat barHeight = std::min(area.height(), UINavigationBar::height);
    CGFloat leftEdge = area.origin.x + edgeMargin, rightEdge = area.maxX() - edgeMargin;
    if (showsBackButton()) {
        auto back = take(nullptr);
        // The back button takes at most a third of the bar's width.
        CGFloat width = back->preferredWidth(area.width() / 3);
        back->setFrame(CGRect::make(leftEdge, area.origin.y, width, barHeight));
        leftEdge += width + itemSpacing;
    }
    for (auto& barItem : left) {
        if (!visible(barItem))
            continue;
        auto button = take(barItem);
        // Left items fit into what remains between the edges; once that runs out, preferredWidth
        // gives 0.
        CGFloat width = button->preferredWidth(rightEdge - leftEdge);
        button->setFrame(CGRect::make(leftEdge, area.origin.y, width, barHeight));
        leftEdge += width + itemSpacing;
    }
    for (auto& barItem : right) {
        if (!visible(barItem))
            continue;
        auto button = take(barItem);
        CGFloat width = button->preferredWidth(rightEdge - leftEdge);
        // Right items go from the right edge inward in list order, so the first right item ends up
        // rightmost.
        button->setFrame(CGRect::make(rightEdge - width, area.origin.y, width, barHeight));
        rightEdge -= width + itemSpacing;
    }
    for (auto& gone : previous)
        gone->removeFromSuperview();

    // The title, centred in the bar, or moved and cut to fit between the buttons.
    auto title = displayedTitle();
    auto font = titleFont();
    CGFloat available = std::max<CGFloat>(0, rightEdge - leftEdge);
    CGFloat width = title ? std::min(std::ceil(sizeOfText(*title, *font).width), available) : 0;
    // Example: midX 187.5 and width 100 give 137.5; leftEdge 150 pushes the title to 150. The
    // std::max keeps the clamp's upper bound no lower than its lower bound when the title fills
    // the space.
    CGFloat x = std::clamp(area.midX() - width / 2, leftEdge, std::max(leftEdge, rightEdge - width));
    // The title is centred vertically within the bar height, using the title font's line height.
    m_titleRect = CGRect::make(x, area.origin.y + (barHeight - font->lineHeight()) / 2, width, font->lineHeight());
}

void UINavigationBar::draw(CoreGraphics::CGContext& context, CGRect)
{
    CGRect area = bounds();
    context.setFillColor(m_barTintColor.value_or(UIColor::systemBackground()).cgColor());
    context.fill(area);
    context.setFillColor(UIColor::withWhite(0, 0.3).cgColor());
    // A 30% black line half a point high along the bottom edge.
    context.fill(CGRect::make(area.origin.x, area.maxY() - 0.5, area.width(), 0.5));
    auto title = displayedTitle();
    // draw uses the rect that layoutSubviews computed, so the title shows only after a layout pass
    // has given it width.
    if (!title || title->empty() || m_titleRect.size.width <= 0)
        return;
    auto colour = m_titleTextAttributes.foregroundColor.value_or(UIColor::black());
    drawText(context, *title, *titleFont(), colour.cgColor(), m_titleRect, NSTextAlignment::center);
}

namespace {

Foundation::Value::Array describe(const std::vector<std::shared_ptr<UIBarButtonItem>>& items)
{
    Foundation::Value::Array result;
    for (auto& item : items) {
        Foundation::Value::Dictionary entry;
        if (item->title())
            entry["title"] = *item->title();
        if (item->systemItem())
            entry["systemItem"] = UIBarButtonItem::systemItemName(*item->systemItem());
        entry["hasImage"] = item->image() != nullptr;
        entry["enabled"] = item->isEnabled();
        if (item->accessibilityIdentifier())
            entry["accessibilityIdentifier"] = *item->accessibilityIdentifier();
        result.emplace_back(std::move(entry));
    }
    return result;
}

} // namespace

void UINavigationBar::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIView::automationProperties(into);
    if (auto title = displayedTitle())
        into["title"] = *title;
    // backButton is written only when the bar would show one, and the left and right lists only
    // when there is a top item.
    if (showsBackButton())
        into["backButton"] = backButtonTitle();
    if (auto item = topItem()) {
        into["leftItems"] = describe(item->leftBarButtonItems());
        into["rightItems"] = describe(item->rightBarButtonItems());
    }
}

} // namespace UIKit

/*
 * Lays out a tab bar as a row of equal-width buttons, one per item, and resolves its colours from
 * the bar's own value, then the shared appearance proxy, then a default. setItems rebuilds the
 * buttons and hooks each item's change handler to the bar; every change ends in itemsChanged,
 * which refreshes each button's image, title and colour and asks for layout and drawing. A tapped
 * button reports its item to the bar, which passes it to m_onSelect when set and otherwise selects
 * it. draw paints the background and a half-point top hairline.
 */
#include "UIKit/UITabBar.h"

#include "CoreGraphics/CGContext.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITabBarItem.h"

#include <algorithm>

namespace UIKit {

namespace {

// The image is a 30-point square at y 4; the title, 13 high, starts at y 35 (4 + 30 + 1).
constexpr CGFloat imageSide = 30;
constexpr CGFloat titleHeight = 13;

// One tab's button: the item's image over its title.
class UITabBarButton : public UIControl {
public:
    // The button holds its bar weakly because the bar owns its buttons as subviews; a strong link
    // would make a cycle.
    static std::shared_ptr<UITabBarButton> create(std::weak_ptr<UITabBar> bar, std::shared_ptr<UITabBarItem> item)
    {
        auto button = std::shared_ptr<UITabBarButton>(new UITabBarButton(std::move(bar), std::move(item)));
        button->m_imageView = UIImageView::create();
        button->m_imageView->setContentMode(UIViewContentMode::center);
        button->m_title = UILabel::create();
        button->m_title->setFont(UIFont::systemFont(10, UIFontWeight::medium));
        button->m_title->setTextAlignment(NSTextAlignment::center);
        button->addSubview(button->m_imageView);
        button->addSubview(button->m_title);
        return button;
    }

    const std::shared_ptr<UITabBarItem>& item() const { return m_item; }

    void refresh(bool selected, const UIColor& tint, const UIColor& unselectedTint)
    {
        setSelected(selected);
        setAccessibilityIdentifier(m_item->accessibilityIdentifier());
        const UIColor& colour = selected ? tint : unselectedTint;
        auto image = selected ? m_item->selectedImage() : m_item->image();
        // Tab images are templates unless they ask to be shown as they are.
        if (image && image->renderingMode() != UIImageRenderingMode::alwaysOriginal)
            image = image->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
        m_imageView->setImage(image);
        m_imageView->setTintColor(colour);
        m_title->setText(m_item->title());
        m_title->setTextColor(colour);
    }

    bool tap() override
    {
        // Only a tap the control accepts reaches the bar; once the bar is gone the tap still
        // counts as handled.
        if (!UIControl::tap())
            return false;
        if (auto bar = m_bar.lock())
            bar->tapItem(m_item);
        return true;
    }

    void layoutSubviews() override
    {
        CGRect b = bounds();
        // Centres the image: on a 78-wide button x = 39 - 15 = 24.
        m_imageView->setFrame(CGRect::make(b.midX() - imageSide / 2, 4, imageSide, imageSide));
        m_title->setFrame(CGRect::make(0, 4 + imageSide + 1, b.width(), titleHeight));
    }

protected:
    UITabBarButton(std::weak_ptr<UITabBar> bar, std::shared_ptr<UITabBarItem> item)
        : UIControl(CGRect::zero()), m_bar(std::move(bar)), m_item(std::move(item)) { }

private:
    std::weak_ptr<UITabBar> m_bar;
    std::shared_ptr<UITabBarItem> m_item;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UILabel> m_title;
};

template<typename T>
std::optional<T> ownOrProxy(const std::optional<T>& own, const std::optional<T>& proxy)
{
    // The bar's own value wins whenever it is set; the proxy is read only when the bar's own value
    // is empty.
    return own ? own : proxy;
}

} // namespace

UITabBar::Look& UITabBar::appearance()
{
    requireMainThread("UITabBar.appearance");
    // One proxy shared by all bars; changing it notifies no bar, which is why layoutSubviews
    // refreshes the buttons.
    static Look proxy;
    return proxy;
}

std::shared_ptr<UITabBar> UITabBar::create(CGRect frame)
{
    requireMainThread("UITabBar.init");
    return std::shared_ptr<UITabBar>(new UITabBar(frame));
}

void UITabBar::setItems(std::vector<std::shared_ptr<UITabBarItem>> items)
{
    requireMainThread("UITabBar.items");
    // Detaches the outgoing items first so an item that has left the bar no longer refreshes it.
    for (auto& item : m_items)
        item->setChangeHandler({});
    m_items = std::move(items);
    std::weak_ptr<UITabBar> weakBar = std::static_pointer_cast<UITabBar>(shared_from_this());
    for (auto& item : m_items) {
        // Captures the bar weakly so an item's handler never keeps the bar alive.
        item->setChangeHandler([weakBar] {
            if (auto bar = weakBar.lock())
                bar->itemsChanged();
        });
    }
    // A selection that is not among the new items is dropped.
    if (m_selectedItem && std::find(m_items.begin(), m_items.end(), m_selectedItem) == m_items.end())
        m_selectedItem = nullptr;
    // Buttons are rebuilt from scratch, in the same order as the items.
    for (auto& button : m_buttons)
        button->removeFromSuperview();
    m_buttons.clear();
    for (auto& item : m_items) {
        auto button = UITabBarButton::create(weakBar, item);
        addSubview(button);
        m_buttons.push_back(button);
    }
    itemsChanged();
}

void UITabBar::setSelectedItem(std::shared_ptr<UITabBarItem> item)
{
    requireMainThread("UITabBar.selectedItem");
    // An item not on the bar is ignored; nullptr clears the selection.
    if (item && std::find(m_items.begin(), m_items.end(), item) == m_items.end())
        return;
    m_selectedItem = std::move(item);
    itemsChanged();
}

bool UITabBar::tapItem(const std::shared_ptr<UITabBarItem>& item)
{
    requireMainThread("UITabBar.tapItem");
    if (std::find(m_items.begin(), m_items.end(), item) == m_items.end())
        return false;
    // With m_onSelect set the bar does not change its selection itself; the handler decides
    // whether to call setSelectedItem.
    if (m_onSelect)
        m_onSelect(item);
    else
        setSelectedItem(item);
    return true;
}

std::optional<UIColor> UITabBar::barTintColor() const
{
    return ownOrProxy(m_own.barTintColor, appearance().barTintColor);
}

void UITabBar::setBarTintColor(std::optional<UIColor> color)
{
    m_own.barTintColor = color;
    itemsChanged();
}

UIColor UITabBar::tintColor() const
{
    // Falls back to systemBlue when neither the bar nor the proxy sets a tint; the unselected tint
    // and translucency below fall back to systemGray and true.
    return ownOrProxy(m_own.tintColor, appearance().tintColor).value_or(UIColor::systemBlue());
}

void UITabBar::setTintColor(std::optional<UIColor> color)
{
    m_own.tintColor = color;
    itemsChanged();
}

UIColor UITabBar::unselectedItemTintColor() const
{
    return ownOrProxy(m_own.unselectedItemTintColor, appearance().unselectedItemTintColor).value_or(UIColor::systemGray());
}

void UITabBar::setUnselectedItemTintColor(std::optional<UIColor> color)
{
    m_own.unselectedItemTintColor = color;
    itemsChanged();
}

bool UITabBar::isTranslucent() const
{
    return ownOrProxy(m_own.translucent, appearance().translucent).value_or(true);
}

void UITabBar::setTranslucent(bool translucent)
{
    m_own.translucent = translucent;
    itemsChanged();
}

std::optional<UITabBarAppearance> UITabBar::standardAppearance() const
{
    return ownOrProxy(m_own.standardAppearance, appearance().standardAppearance);
}

void UITabBar::setStandardAppearance(std::optional<UITabBarAppearance> value)
{
    m_own.standardAppearance = std::move(value);
    itemsChanged();
}

std::optional<UITabBarAppearance> UITabBar::scrollEdgeAppearance() const
{
    return ownOrProxy(m_own.scrollEdgeAppearance, appearance().scrollEdgeAppearance);
}

void UITabBar::setScrollEdgeAppearance(std::optional<UITabBarAppearance> value)
{
    m_own.scrollEdgeAppearance = std::move(value);
    itemsChanged();
}

std::shared_ptr<UIView> UITabBar::buttonFor(const std::shared_ptr<UITabBarItem>& item) const
{
    for (auto& button : m_buttons) {
        // The cast holds because m_buttons only ever receives the UITabBarButtons made in
        // setItems.
        if (std::static_pointer_cast<UITabBarButton>(button)->item() == item)
            return button;
    }
    return nullptr;
}

void UITabBar::itemsChanged()
{
    refreshButtons();
    setNeedsLayout();
    setNeedsDisplay();
}

void UITabBar::refreshButtons()
{
    UIColor tint = tintColor();
    UIColor unselected = unselectedItemTintColor();
    for (auto& button : m_buttons) {
        auto tab = std::static_pointer_cast<UITabBarButton>(button);
        tab->refresh(tab->item() == m_selectedItem, tint, unselected);
    }
}

void UITabBar::layoutSubviews()
{
    // The appearance proxy may have changed since the last pass.
    refreshButtons();
    if (m_buttons.empty())
        return;
    CGRect b = bounds();
    // Example: a 390-wide bar with 5 items gives 78-point buttons at x 0, 78, 156, 234 and 312,
    // each no taller than the bar's height constant.
    CGFloat width = b.width() / CGFloat(m_buttons.size());
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setFrame(CGRect::make(b.origin.x + width * CGFloat(i), b.origin.y, width, std::min(b.height(), height)));
}

void UITabBar::draw(CoreGraphics::CGContext& context, CGRect)
{
    auto look = standardAppearance();
    // A standard appearance, when set, decides the background and the hairline alone; with it and
    // no effective background colour nothing is filled.
    std::optional<UIColor> background = look ? look->effectiveBackgroundColor() : std::nullopt;
    if (!look)
        background = barTintColor().value_or(UIColor::systemBackground());
    if (background) {
        context.setFillColor(background->cgColor());
        context.fill(bounds());
    }
    // Without a standard appearance the hairline is 30% black; with one it uses the appearance's
    // shadow colour, or none when that is empty.
    std::optional<UIColor> shadow = look ? look->shadowColor() : std::optional<UIColor>(UIColor::withWhite(0, 0.3));
    if (shadow) {
        context.setFillColor(shadow->cgColor());
        context.fill(CGRect::make(bounds().origin.x, bounds().origin.y, bounds().width(), 0.5));
    }
}

void UITabBar::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIView::automationProperties(into);
    Foundation::Value::Array titles;
    for (auto& item : m_items)
        titles.emplace_back(item->title().value_or(""));
    into["items"] = titles;
    auto selected = std::find(m_items.begin(), m_items.end(), m_selectedItem);
    // The selection is reported as its index among the items, or as a null value when nothing on
    // the bar is selected.
    into["selectedItem"] = selected == m_items.end() ? Foundation::Value() : Foundation::Value(long(selected - m_items.begin()));
    into["tintColor"] = hexDescription(tintColor());
    into["unselectedItemTintColor"] = hexDescription(unselectedItemTintColor());
    into["translucent"] = isTranslucent();
}

} // namespace UIKit

// UITabBar: the bar of tab buttons at the bottom of a tab bar controller.
//
// It shows its items side by side in equal widths, each as a button (a
// UIControl, so taps reach it as they reach any control) with the item's
// image over its title. The selected item shows its selected image and its
// title in the tint colour; the others their image and their title in the
// unselected item tint colour. Images in alwaysOriginal mode keep their own
// colours; the others are painted as templates in the same colours as the
// titles.
//
// Its look comes from its own properties when set, else from the process's
// appearance proxy (UITabBar::appearance()), which applies to every bar, also
// ones made before the proxy changed: bar tint, tint, unselected item tint,
// translucency, and the standard and scroll-edge appearances. The standard
// appearance is what a bar draws here (there is no scrolled content under
// it); the scroll-edge one is kept for the bar's owner.
//
// Main thread only.
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UITabBarAppearance.h"
#include "UIKit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace UIKit {

class UITabBarItem;

class UITabBar : public UIView {
public:
    static constexpr CGFloat height = 49;

    // The settable look, shared by a bar and the appearance proxy.
    struct Look {
        std::optional<UIColor> barTintColor;
        std::optional<UIColor> tintColor;
        std::optional<UIColor> unselectedItemTintColor;
        std::optional<bool> translucent;
        std::optional<UITabBarAppearance> standardAppearance;
        std::optional<UITabBarAppearance> scrollEdgeAppearance;
    };
    // The appearance proxy: what every tab bar uses for what it does not set itself.
    static Look& appearance();

    static std::shared_ptr<UITabBar> create(CGRect frame = CGRect::zero());

    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items);
    std::shared_ptr<UITabBarItem> selectedItem() const { return m_selectedItem; }
    void setSelectedItem(std::shared_ptr<UITabBarItem> item);
    // What a tap on an item's button does: the owner decides (a tab bar
    // controller selects the tab).
    void setSelectionHandler(std::function<void(const std::shared_ptr<UITabBarItem>&)> handler) { m_onSelect = std::move(handler); }
    // The user's tap on the item's button.
    bool tapItem(const std::shared_ptr<UITabBarItem>& item);

    // Effective values: the bar's own, else the proxy's, else the system's.
    std::optional<UIColor> barTintColor() const;
    void setBarTintColor(std::optional<UIColor> color);
    UIColor tintColor() const;
    void setTintColor(std::optional<UIColor> color);
    UIColor unselectedItemTintColor() const;
    void setUnselectedItemTintColor(std::optional<UIColor> color);
    bool isTranslucent() const;
    void setTranslucent(bool translucent);
    std::optional<UITabBarAppearance> standardAppearance() const;
    void setStandardAppearance(std::optional<UITabBarAppearance> appearance);
    std::optional<UITabBarAppearance> scrollEdgeAppearance() const;
    void setScrollEdgeAppearance(std::optional<UITabBarAppearance> appearance);

    // The button that shows the item (after a layout pass), or nullptr.
    std::shared_ptr<UIView> buttonFor(const std::shared_ptr<UITabBarItem>& item) const;

    void layoutSubviews() override;
    void draw(CoreGraphics::CGContext&, CGRect) override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    explicit UITabBar(CGRect frame) : UIView(frame) { }

private:
    void itemsChanged();
    void refreshButtons();

    Look m_own;
    std::vector<std::shared_ptr<UITabBarItem>> m_items;
    std::shared_ptr<UITabBarItem> m_selectedItem;
    std::vector<std::shared_ptr<UIView>> m_buttons;
    std::function<void(const std::shared_ptr<UITabBarItem>&)> m_onSelect;
};

} // namespace UIKit

// UINavigationBar: the bar at the top of a navigation controller's view.
//
// It shows the top navigation item of its controller's stack: the title (the
// item's title, else the top controller's) centred in the title text
// attributes (bold 17 in black unless set), the left and right bar button
// items, and a back button when there is a controller to go back to (unless
// the item hides it or its left items take its place): a chevron and the
// previous item's back title, its title, or "Back".
//
// The buttons are real controls, subviews of the bar, so that a click or an
// automation tap reaches them through hit testing like any control's: the
// back button pops, an item's button sends the item's action. The back button
// sits at the left, then the left items; the right items go from the right
// edge inwards (the first is outermost). Images of bar button items are
// templates in the tint colour unless they keep their own colours
// (alwaysOriginal); titles are in the tint colour (the item's, else the
// bar's, else systemBlue). The bar is painted in its bar tint colour (white
// when it has none) with a hairline at its bottom edge. Large titles are kept
// as data only.
//
// tapBackButton() is the model's own tap on the back button: the controller
// pops its top, animated.
//
// Main thread only.
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UIView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UIKit {

class UIBarButtonItem;
class UIFont;
class UINavigationController;
class UINavigationItem;

class UINavigationBar : public UIView {
public:
    static constexpr CGFloat height = 44;

    // The title's text attributes the app sets (NSForegroundColorAttributeName, NSFontAttributeName).
    struct TitleTextAttributes {
        std::optional<UIColor> foregroundColor;
        std::shared_ptr<UIFont> font;
    };

    static std::shared_ptr<UINavigationBar> create(CGRect frame = CGRect::zero());

    const std::optional<UIColor>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<UIColor> color) { m_tintColor = color; itemsDidChange(); }
    const std::optional<UIColor>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<UIColor> color) { m_barTintColor = color; setNeedsDisplay(); }
    const TitleTextAttributes& titleTextAttributes() const { return m_titleTextAttributes; }
    void setTitleTextAttributes(TitleTextAttributes attributes) { m_titleTextAttributes = std::move(attributes); itemsDidChange(); }
    bool prefersLargeTitles() const { return m_prefersLargeTitles; }
    void setPrefersLargeTitles(bool prefers) { m_prefersLargeTitles = prefers; setNeedsDisplay(); }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; setNeedsDisplay(); }

    // What the bar shows now.
    std::shared_ptr<UINavigationItem> topItem() const;
    std::shared_ptr<UINavigationItem> backItem() const;
    std::optional<std::string> displayedTitle() const;
    bool showsBackButton() const;
    // The back button's title: the previous item's back item title, its title, or "Back".
    std::string backButtonTitle() const;
    bool tapBackButton();

    // The controls that show the back button and the items (after a layout
    // pass), or nullptr.
    std::shared_ptr<UIView> backButton() const;
    std::shared_ptr<UIView> buttonFor(const std::shared_ptr<UIBarButtonItem>& item) const;
    // Where the title is drawn, in bounds coordinates (after a layout pass).
    CGRect titleRect() const { return m_titleRect; }

    // The top item, or what it shows, may have changed: lay out and draw again.
    void itemsDidChange();

    void layoutSubviews() override;
    void draw(CoreGraphics::CGContext&, CGRect) override;
    std::shared_ptr<UINavigationController> navigationController() const { return m_navigationController.lock(); }

    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    explicit UINavigationBar(CGRect frame) : UIView(frame) { }

private:
    friend class UINavigationController;

    std::shared_ptr<UIFont> titleFont() const;

    std::weak_ptr<UINavigationController> m_navigationController;
    std::vector<std::shared_ptr<UIView>> m_buttons;
    CGRect m_titleRect;
    std::optional<UIColor> m_tintColor;
    std::optional<UIColor> m_barTintColor;
    TitleTextAttributes m_titleTextAttributes;
    bool m_prefersLargeTitles { false };
    bool m_translucent { true };
};

} // namespace UIKit

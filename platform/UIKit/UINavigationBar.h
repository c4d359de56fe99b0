// UINavigationBar: the bar at the top of a navigation controller's view.
//
// It shows the top navigation item of its controller's stack: the title (the
// item's title, else the top controller's), the left and right bar button
// items, and a back button when there is a controller to go back to (unless
// the item hides it or its left items take its place). Its look is plain
// data here (tint, bar tint, title attributes, large titles); the drawing
// layer paints it. tapBackButton() is the host's and the tests' tap on the
// back button: the controller pops its top, animated.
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
    void setTintColor(std::optional<UIColor> color) { m_tintColor = color; setNeedsDisplay(); }
    const std::optional<UIColor>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<UIColor> color) { m_barTintColor = color; setNeedsDisplay(); }
    const TitleTextAttributes& titleTextAttributes() const { return m_titleTextAttributes; }
    void setTitleTextAttributes(TitleTextAttributes attributes) { m_titleTextAttributes = std::move(attributes); setNeedsDisplay(); }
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

    std::shared_ptr<UINavigationController> navigationController() const { return m_navigationController.lock(); }

    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    explicit UINavigationBar(CGRect frame) : UIView(frame) { }

private:
    friend class UINavigationController;

    std::weak_ptr<UINavigationController> m_navigationController;
    std::optional<UIColor> m_tintColor;
    std::optional<UIColor> m_barTintColor;
    TitleTextAttributes m_titleTextAttributes;
    bool m_prefersLargeTitles { false };
    bool m_translucent { true };
};

} // namespace UIKit

// UITabBarAppearance: a tab bar's background and selection look, as a value
// that a bar (or the bar's appearance proxy) copies when it is set.
//
// A new appearance, like configureWithDefaultBackground(), has the system's
// translucent bar material (drawn here as systemBackground) and a faint
// shadow line on top; configureWithOpaqueBackground() the same, opaque;
// configureWithTransparentBackground() neither. backgroundColor, when set,
// paints over the material. selectionIndicatorTintColor tints the
// selected tab's indicator image; the bar draws no indicator without one.
#pragma once

#include "UIKit/UIColor.h"

#include <optional>

namespace UIKit {

class UITabBarAppearance {
public:
    enum class Background { defaultBackground, opaque, transparent };

    void configureWithDefaultBackground();
    void configureWithOpaqueBackground();
    void configureWithTransparentBackground();
    Background background() const { return m_background; }

    const std::optional<UIColor>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<UIColor> color) { m_backgroundColor = color; }
    const std::optional<UIColor>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<UIColor> color) { m_shadowColor = color; }
    const std::optional<UIColor>& selectionIndicatorTintColor() const { return m_selectionIndicatorTintColor; }
    void setSelectionIndicatorTintColor(std::optional<UIColor> color) { m_selectionIndicatorTintColor = color; }

    // What the bar paints under its items: the background colour, else the material's.
    std::optional<UIColor> effectiveBackgroundColor() const;

    bool operator==(const UITabBarAppearance&) const = default;

private:
    Background m_background { Background::defaultBackground };
    std::optional<UIColor> m_backgroundColor;
    std::optional<UIColor> m_shadowColor { UIColor::withWhite(0, 0.3) };
    std::optional<UIColor> m_selectionIndicatorTintColor;
};

} // namespace UIKit

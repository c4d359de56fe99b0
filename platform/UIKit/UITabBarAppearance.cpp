/*
 * Sets an appearance's background kind with its matching shadow, and works out the colour painted
 * under the items. Each configure call also clears any custom background colour, so
 * setBackgroundColor has to come after it.
 */
#include "UIKit/UITabBarAppearance.h"

namespace UIKit {

void UITabBarAppearance::configureWithDefaultBackground()
{
    m_background = Background::defaultBackground;
    m_backgroundColor.reset();
    m_shadowColor = UIColor::withWhite(0, 0.3);
}

void UITabBarAppearance::configureWithOpaqueBackground()
{
    m_background = Background::opaque;
    m_backgroundColor.reset();
    m_shadowColor = UIColor::withWhite(0, 0.3);
}

void UITabBarAppearance::configureWithTransparentBackground()
{
    m_background = Background::transparent;
    m_backgroundColor.reset();
    m_shadowColor.reset();
}

std::optional<UIColor> UITabBarAppearance::effectiveBackgroundColor() const
{
    if (m_backgroundColor)
        return m_backgroundColor;
    // Transparent with no colour set means no fill at all.
    if (m_background == Background::transparent)
        return std::nullopt;
    return UIColor::systemBackground();
}

} // namespace UIKit

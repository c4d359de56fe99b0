/*
 * Stores one tab's title, images and identifier, and after each stored change calls the single
 * change handler, if one is set. setTag stores silently, without calling it.
 */
#include "UIKit/UITabBarItem.h"

#include "UIKit/MainThread.h"

namespace UIKit {

std::shared_ptr<UITabBarItem> UITabBarItem::create(std::optional<std::string> title, std::shared_ptr<UIImage> image,
    std::shared_ptr<UIImage> selectedImage)
{
    requireMainThread("UITabBarItem.init");
    auto item = std::shared_ptr<UITabBarItem>(new UITabBarItem);
    item->m_title = std::move(title);
    item->m_image = std::move(image);
    item->m_selectedImage = std::move(selectedImage);
    return item;
}

void UITabBarItem::setTitle(std::optional<std::string> title)
{
    m_title = std::move(title);
    changed();
}

void UITabBarItem::setImage(std::shared_ptr<UIImage> image)
{
    m_image = std::move(image);
    changed();
}

void UITabBarItem::setSelectedImage(std::shared_ptr<UIImage> image)
{
    m_selectedImage = std::move(image);
    changed();
}

void UITabBarItem::setAccessibilityIdentifier(std::optional<std::string> identifier)
{
    m_accessibilityIdentifier = std::move(identifier);
    changed();
}

// Every setter stores its value first and then comes here, so the handler sees the new state; with
// no handler the change is only stored.
void UITabBarItem::changed()
{
    requireMainThread("UITabBarItem.set");
    if (m_changed)
        m_changed();
}

} // namespace UIKit

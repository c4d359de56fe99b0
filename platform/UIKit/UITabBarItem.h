// UITabBarItem: what one tab shows in a tab bar: a title, an image, and the
// image shown while the tab is selected.
//
// Every view controller has one (UIViewController::tabBarItem(), made on
// first use); a tab bar controller shows its children's items. An image's
// rendering mode decides how the bar paints it: alwaysOriginal in its own
// colours, otherwise as a template in the bar's tint colours. A change
// redraws the bar that shows the item. Main thread only.
#pragma once

#include "UIKit/UIImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace UIKit {

class UITabBarItem {
public:
    static std::shared_ptr<UITabBarItem> create(std::optional<std::string> title = std::nullopt,
        std::shared_ptr<UIImage> image = nullptr, std::shared_ptr<UIImage> selectedImage = nullptr);

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string>);
    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage>);
    // The image shown while selected; the plain image when none is set.
    const std::shared_ptr<UIImage>& selectedImage() const { return m_selectedImage ? m_selectedImage : m_image; }
    void setSelectedImage(std::shared_ptr<UIImage>);
    const std::optional<std::string>& accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::optional<std::string>);
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }

    // The bar showing the item hears of every change (one bar at a time).
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    UITabBarItem() = default;
    void changed();

    std::optional<std::string> m_title;
    std::shared_ptr<UIImage> m_image;
    std::shared_ptr<UIImage> m_selectedImage;
    std::optional<std::string> m_accessibilityIdentifier;
    long m_tag { 0 };
    std::function<void()> m_changed;
};

} // namespace UIKit

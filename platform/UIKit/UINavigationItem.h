// UINavigationItem: what a view controller shows in the navigation bar while
// it is on top of a navigation stack: a title (or title view), bar button
// items on either side and the item its successor shows as "back".
//
// Plain data; the navigation bar reads it, and the navigation controller that
// holds the item's controller hears of every change (setChangeHandler) so that
// its bar shows it. Each view controller has one
// (UIViewController::navigationItem()). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UIKit {

class UIBarButtonItem;
class UIView;

class UINavigationItem {
public:
    static std::shared_ptr<UINavigationItem> create(std::optional<std::string> title = std::nullopt);

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); changed(); }
    const std::shared_ptr<UIView>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<UIView> view) { m_titleView = std::move(view); changed(); }

    // The first of the items on that side, or nullptr; setting one replaces them all.
    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem>);
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem>);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return m_left; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) { m_left = std::move(items); changed(); }
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return m_right; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) { m_right = std::move(items); changed(); }

    // Shown by the next controller's bar in place of the default back button.
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return m_back; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { m_back = std::move(item); changed(); }
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides) { m_hidesBackButton = hides; changed(); }
    // Whether the left items show beside the back button rather than in its place.
    bool leftItemsSupplementBackButton() const { return m_leftItemsSupplementBackButton; }
    void setLeftItemsSupplementBackButton(bool value) { m_leftItemsSupplementBackButton = value; changed(); }

    // Called after every change (and when its controller's title changes).
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }
    void changed()
    {
        if (m_changed)
            m_changed();
    }

protected:
    UINavigationItem() = default;

private:
    std::optional<std::string> m_title;
    std::shared_ptr<UIView> m_titleView;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_left;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_right;
    std::shared_ptr<UIBarButtonItem> m_back;
    bool m_hidesBackButton { false };
    bool m_leftItemsSupplementBackButton { false };
    std::function<void()> m_changed;
};

} // namespace UIKit

/*
 * Single-item accessors over the left and right item lists. Getters return the first entry or
 * nullptr; setters replace the whole list and then call changed(), so the bar showing this item
 * redraws.
 */
#include "UIKit/UINavigationItem.h"

#include "UIKit/UIBarButtonItem.h"

namespace UIKit {

std::shared_ptr<UINavigationItem> UINavigationItem::create(std::optional<std::string> title)
{
    // The constructor is protected, so items are made only through create().
    auto item = std::shared_ptr<UINavigationItem>(new UINavigationItem);
    item->m_title = std::move(title);
    return item;
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::leftBarButtonItem() const
{
    return m_left.empty() ? nullptr : m_left.front();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    m_left.clear();
    // A null item leaves that side empty rather than storing nullptr.
    if (item)
        m_left.push_back(std::move(item));
    changed();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const
{
    return m_right.empty() ? nullptr : m_right.front();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    m_right.clear();
    if (item)
        m_right.push_back(std::move(item));
    changed();
}

} // namespace UIKit

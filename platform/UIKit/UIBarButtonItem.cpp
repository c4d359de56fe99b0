/*
 * Builds bar button items from an image, a title or a system item, and delivers their action when
 * tapped. Each create() makes the item inside a shared_ptr through the protected constructor,
 * which tap() needs for shared_from_this(). Each create() also routes the target through
 * setTarget(), so the weak reference and the has-target flag stay in step. tap() sends the action
 * to the stored target if one was given. Otherwise it walks the responder chain from the first
 * responder to the first object that responds to the action.
 */
#include "UIKit/UIBarButtonItem.h"

#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIImage.h"

namespace UIKit {

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::create(std::shared_ptr<UIImage> image, Style style,
    const AnyObject& target, std::optional<Selector> action)
{
    requireMainThread("UIBarButtonItem.init");
    auto item = std::shared_ptr<UIBarButtonItem>(new UIBarButtonItem);
    item->m_image = std::move(image);
    item->m_style = style;
    item->setTarget(target);
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::create(std::string title, Style style, const AnyObject& target,
    std::optional<Selector> action)
{
    requireMainThread("UIBarButtonItem.init");
    auto item = std::shared_ptr<UIBarButtonItem>(new UIBarButtonItem);
    item->m_title = std::move(title);
    item->m_style = style;
    item->setTarget(target);
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::create(SystemItem systemItem, const AnyObject& target,
    std::optional<Selector> action)
{
    requireMainThread("UIBarButtonItem.init");
    auto item = std::shared_ptr<UIBarButtonItem>(new UIBarButtonItem);
    item->m_systemItem = systemItem;
    // Only the done system item gets the done style; every other system item is plain.
    item->m_style = systemItem == SystemItem::done ? Style::done : Style::plain;
    item->setTarget(target);
    item->m_action = std::move(action);
    return item;
}

void UIBarButtonItem::setTarget(const AnyObject& target)
{
    // m_hasTarget records that a target was given, apart from the weak reference. A target that
    // has since been released is then not mistaken for no target, and the action does not fall
    // through to the responder chain.
    m_target = WeakObject(target);
    m_hasTarget = bool(target);
}

bool UIBarButtonItem::tap()
{
    requireMainThread("UIBarButtonItem.tap");
    if (!m_enabled || !m_action)
        return false;
    // Keeps the item alive while the action runs, in case the receiver drops its last reference to
    // it; the same reference becomes the sender.
    auto keep = shared_from_this();
    auto& registry = ClassRegistry::shared();
    AnyObject sender(keep);
    if (m_hasTarget) {
        if (auto target = m_target.lock())
            registry.perform(target, *m_action, sender);
        // When the given target has been released, nothing is sent but the press still counts and
        // true is returned.
        return true;
    }
    // Only the first responder along the chain that responds to the action receives it; if none
    // does, nothing is sent and true is still returned.
    for (auto responder = UIResponder::currentFirstResponder(); responder; responder = responder->nextResponder()) {
        AnyObject candidate(responder);
        if (registry.respondsToSelector(candidate, *m_action)) {
            registry.perform(candidate, *m_action, sender);
            break;
        }
    }
    return true;
}

std::string UIBarButtonItem::systemItemName(SystemItem item)
{
    static const char* const names[] = { "done", "cancel", "edit", "save", "add", "flexibleSpace", "fixedSpace",
        "compose", "reply", "action", "organize", "bookmarks", "search", "refresh", "stop", "camera", "trash", "play",
        "pause", "rewind", "fastForward", "undo", "redo", "close" };
    // Indexed by the enumerator's value, so the names must stay in SystemItem's declaration order.
    return names[std::size_t(item)];
}

} // namespace UIKit

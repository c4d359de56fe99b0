// UIBarButtonItem: a button in a navigation bar or toolbar, described as
// data: an image, a title or a system item, and a target and action.
//
// Like the platform's bar items it is no view: the bar that shows it draws
// it. The target is held weakly. tap() is the host's and the tests' way to
// press it: an enabled item with an action sends it (through the class
// registry, with the item as sender) to its target, or along the responder
// chain from the first responder when it has none.
//
// Main thread only.
#pragma once

#include "UIKit/AnyObject.h"
#include "UIKit/Selector.h"
#include "UIKit/UIColor.h"

#include <memory>
#include <optional>
#include <string>

namespace UIKit {

class UIImage;

class UIBarButtonItem : public std::enable_shared_from_this<UIBarButtonItem> {
public:
    enum class Style { plain, done };
    enum class SystemItem {
        done, cancel, edit, save, add, flexibleSpace, fixedSpace, compose, reply, action, organize,
        bookmarks, search, refresh, stop, camera, trash, play, pause, rewind, fastForward, undo, redo, close,
    };

    virtual ~UIBarButtonItem() = default;

    static std::shared_ptr<UIBarButtonItem> create(std::shared_ptr<UIImage> image, Style style, const AnyObject& target,
        std::optional<Selector> action);
    static std::shared_ptr<UIBarButtonItem> create(std::string title, Style style, const AnyObject& target,
        std::optional<Selector> action);
    static std::shared_ptr<UIBarButtonItem> create(SystemItem systemItem, const AnyObject& target,
        std::optional<Selector> action);

    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    Style style() const { return m_style; }
    void setStyle(Style style) { m_style = style; }
    const std::optional<SystemItem>& systemItem() const { return m_systemItem; }

    AnyObject target() const { return m_target.lock(); }
    void setTarget(const AnyObject& target);
    const std::optional<Selector>& action() const { return m_action; }
    void setAction(std::optional<Selector> action) { m_action = std::move(action); }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const std::optional<UIColor>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<UIColor> color) { m_tintColor = color; }
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    const std::optional<std::string>& accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::optional<std::string> identifier) { m_accessibilityIdentifier = std::move(identifier); }

    // Presses the item; false when it is disabled or has no action.
    bool tap();

    // "action", "add", ... as the automation channel names system items.
    static std::string systemItemName(SystemItem);

protected:
    UIBarButtonItem() = default;

private:
    std::shared_ptr<UIImage> m_image;
    std::optional<std::string> m_title;
    Style m_style { Style::plain };
    std::optional<SystemItem> m_systemItem;
    WeakObject m_target;
    bool m_hasTarget { false };
    std::optional<Selector> m_action;
    bool m_enabled { true };
    std::optional<UIColor> m_tintColor;
    long m_tag { 0 };
    std::optional<std::string> m_accessibilityIdentifier;
};

} // namespace UIKit

// UIAlertAction: one button of an alert or action sheet: a title, a style
// and the handler that runs when the user chooses it (after the alert has
// been dismissed). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace UIKit {

class UIAlertAction {
public:
    enum class Style { defaultStyle, cancel, destructive };
    using Handler = std::function<void(const std::shared_ptr<UIAlertAction>&)>;

    static std::shared_ptr<UIAlertAction> create(std::optional<std::string> title, Style style, Handler handler = {});

    const std::optional<std::string>& title() const { return m_title; }
    Style style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const Handler& handler() const { return m_handler; }

    static std::string styleName(Style);

private:
    UIAlertAction(std::optional<std::string> title, Style style, Handler handler)
        : m_title(std::move(title)), m_style(style), m_handler(std::move(handler)) { }

    std::optional<std::string> m_title;
    Style m_style;
    Handler m_handler;
    bool m_enabled { true };
};

} // namespace UIKit

// UILayoutGuide: a rectangle in a view's coordinates that constraints can
// relate to without a view of its own. The one the app uses is the view's
// safeAreaLayoutGuide: the view's bounds less its safeAreaInsets(), solved
// with the view's own layout (the insets are read at each layout pass).
//
// Main thread only. The owning view holds its guides; a guide knows its view weakly.
#pragma once

#include "UIKit/NSLayoutAnchor.h"

#include <memory>
#include <string>

namespace UIKit {

class UILayoutGuide : public std::enable_shared_from_this<UILayoutGuide> {
public:
    static std::shared_ptr<UILayoutGuide> create(const std::shared_ptr<UIView>& owningView, std::string identifier);

    std::shared_ptr<UIView> owningView() const { return m_owningView.lock(); }
    const std::string& identifier() const { return m_identifier; }
    LayoutIdentity identity() const { return m_identity; }
    // The guide's rectangle in the owning view's coordinates.
    CGRect layoutFrame() const;

    NSLayoutXAxisAnchor leftAnchor() const { return { item(), NSLayoutAttribute::left }; }
    NSLayoutXAxisAnchor rightAnchor() const { return { item(), NSLayoutAttribute::right }; }
    NSLayoutXAxisAnchor leadingAnchor() const { return { item(), NSLayoutAttribute::leading }; }
    NSLayoutXAxisAnchor trailingAnchor() const { return { item(), NSLayoutAttribute::trailing }; }
    NSLayoutXAxisAnchor centerXAnchor() const { return { item(), NSLayoutAttribute::centerX }; }
    NSLayoutYAxisAnchor topAnchor() const { return { item(), NSLayoutAttribute::top }; }
    NSLayoutYAxisAnchor bottomAnchor() const { return { item(), NSLayoutAttribute::bottom }; }
    NSLayoutYAxisAnchor centerYAnchor() const { return { item(), NSLayoutAttribute::centerY }; }
    NSLayoutDimension widthAnchor() const { return { item(), NSLayoutAttribute::width }; }
    NSLayoutDimension heightAnchor() const { return { item(), NSLayoutAttribute::height }; }

private:
    UILayoutGuide() = default;
    LayoutItem item() const { return LayoutItem(std::const_pointer_cast<UILayoutGuide>(shared_from_this())); }

    std::weak_ptr<UIView> m_owningView;
    std::string m_identifier;
    LayoutIdentity m_identity { newLayoutIdentity() };
};

} // namespace UIKit

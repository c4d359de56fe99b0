// UIColor: an immutable colour in the extended sRGB space, held by value.
// std::optional<UIColor> stands for a nullable colour.
#pragma once

#include "CoreGraphics/Geometry.h"

namespace UIKit {

using CoreGraphics::CGFloat;

class UIColor {
public:
    constexpr UIColor() = default;
    constexpr UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha) { }

    static constexpr UIColor white() { return { 1, 1, 1, 1 }; }
    static constexpr UIColor black() { return { 0, 0, 0, 1 }; }
    static constexpr UIColor clear() { return { 0, 0, 0, 0 }; }

    constexpr CGFloat red() const { return m_red; }
    constexpr CGFloat green() const { return m_green; }
    constexpr CGFloat blue() const { return m_blue; }
    constexpr CGFloat alpha() const { return m_alpha; }

    bool operator==(const UIColor&) const = default;

private:
    CGFloat m_red { 0 }, m_green { 0 }, m_blue { 0 }, m_alpha { 0 };
};

} // namespace UIKit

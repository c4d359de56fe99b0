// UIViewAutoresizing: how a view's frame follows its superview's size.
//
// A view whose translatesAutoresizingMaskIntoConstraints is true (the
// default) keeps its frame when its superview resizes, except for the parts
// its mask marks flexible: the superview's change in width (height) is shared
// among the flexible parts of that axis (left margin, width, right margin) in
// proportion to their current sizes, equally when they are all zero.
#pragma once

#include "UIKit/UIGeometry.h"

#include <cstdint>

namespace UIKit {

enum class UIViewAutoresizing : std::uint32_t {
    none = 0,
    flexibleLeftMargin = 1u << 0,
    flexibleWidth = 1u << 1,
    flexibleRightMargin = 1u << 2,
    flexibleTopMargin = 1u << 3,
    flexibleHeight = 1u << 4,
    flexibleBottomMargin = 1u << 5,
};

constexpr UIViewAutoresizing operator|(UIViewAutoresizing a, UIViewAutoresizing b)
{
    return UIViewAutoresizing(std::uint32_t(a) | std::uint32_t(b));
}

constexpr bool contains(UIViewAutoresizing mask, UIViewAutoresizing bit)
{
    return (std::uint32_t(mask) & std::uint32_t(bit)) != 0;
}

// The frame a view with `mask` gets when its superview's size goes from
// `oldSize` to `newSize`.
CGRect autoresizedFrame(CGRect frame, UIViewAutoresizing mask, CGSize oldSize, CGSize newSize);

} // namespace UIKit

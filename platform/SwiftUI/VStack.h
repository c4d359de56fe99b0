// VStack and Spacer.
//
// A VStack places its children top to bottom with `spacing` between them,
// each aligned horizontally by the alignment, the stack as wide as its
// widest child. Height is shared out as SwiftUI does: children of higher
// layout priority are offered space first; among equals, the least flexible
// (the smallest difference between the heights they take when offered
// nothing and everything) first, each being offered an even share of what is
// left. A Spacer takes whatever height is left (at least its minimum length)
// and no width.
#pragma once

#include "SwiftUI/View.h"

#include <optional>
#include <vector>

namespace SwiftUI {

class VStack : public View {
public:
    VStack(HorizontalAlignment alignment, std::optional<CGFloat> spacing, std::vector<View> content);
    explicit VStack(std::vector<View> content) : VStack(HorizontalAlignment::center, std::nullopt, std::move(content)) { }
    // The spacing a stack uses when none is given.
    static constexpr CGFloat defaultSpacing = 8;
};

class Spacer : public View {
public:
    // Without a minimum length a spacer may shrink to nothing.
    explicit Spacer(std::optional<CGFloat> minLength = std::nullopt);
};

} // namespace SwiftUI

// Shapes and gradients, which fill whatever size they are offered.
//
// LinearGradient: colours (with their opacity) spread evenly from a start
// point to an end point of the view (unit points), drawn with cairo.
// RoundedRectangle: a rectangle with rounded corners, filled with a colour
// (fill) or, unfilled, with the foreground colour (black when none); the
// continuous corner style is drawn with the same rounded path as the
// circular one (UIKit's layer corners), which is within a point of it.
#pragma once

#include "SwiftUI/View.h"

#include <vector>

namespace SwiftUI {

class LinearGradient : public View {
public:
    LinearGradient(std::vector<Color> colors, UnitPoint startPoint, UnitPoint endPoint);
};

enum class RoundedCornerStyle { circular, continuous };

class RoundedRectangle : public View {
public:
    RoundedRectangle(CGSize cornerSize, RoundedCornerStyle style = RoundedCornerStyle::continuous);
    explicit RoundedRectangle(CGFloat cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::continuous)
        : RoundedRectangle(CGSize { cornerRadius, cornerRadius }, style) { }
    View fill(const Color&) const;

private:
    CGSize m_cornerSize;
    RoundedCornerStyle m_style;
};

} // namespace SwiftUI

// CircularProgressView: what an indeterminate circular ProgressView becomes,
// the platform's spinner: eight spokes around the centre, the brightest one
// stepping on clockwise eight times a second and the others fading behind
// it, in the tint colour (black without one).
//
// A scale effect scales the drawing about its anchor while the layout keeps
// the natural size, so a scaled spinner draws past its bounds (and says so,
// drawingOverflow(), for the window to repaint all of it).
//
// The animation is a function of the main run loop's clock (virtual in
// tests): leadingSpoke() answers for "now", and while the view is in a
// window a timer marks it for redrawing at each step (outside a window
// nothing ticks). Main thread only.
#pragma once

#include "Foundation/Time.h"
#include "Foundation/Timer.h"
#include "SwiftUI/View.h"

namespace SwiftUI {

class CircularProgressView final : public HostedView {
public:
    static constexpr CGSize naturalSize { 20, 20 };
    static constexpr int spokeCount = 8;
    static constexpr Foundation::Seconds revolution { 1.0 };

    static std::shared_ptr<CircularProgressView> create();
    ~CircularProgressView() override;

    const std::optional<UIKit::UIColor>& tint() const { return m_tint; }
    void setTint(std::optional<UIKit::UIColor>);
    // The brightest spoke now: 0 points up, then clockwise.
    int leadingSpoke() const;

    CGSize sizeThatFits(CGSize) const override { return naturalSize; }
    CGSize intrinsicContentSize() const override { return naturalSize; }
    void draw(CoreGraphics::CGContext&, CGRect) override;
    std::optional<CGRect> drawingOverflow() const override;
    void didMoveToWindow() override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

private:
    CircularProgressView();
    // The bounds as drawn: scaled about the scale effect's anchor.
    CGRect drawnRect() const;

    std::optional<UIKit::UIColor> m_tint;
    Foundation::TimePoint m_start {};
    std::shared_ptr<Foundation::Timer> m_timer;
};

} // namespace SwiftUI

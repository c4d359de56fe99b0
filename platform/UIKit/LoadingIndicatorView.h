// LoadingIndicatorView: an animated busy indicator. Its one style,
// multipleScalingBalls, is three concentric balls that each grow from nothing
// to the full size while fading out, one second per cycle, started 0.2 s
// apart, over and over.
//
// The animation is a function of the main run loop's clock (virtual in
// tests): phase and balls() answer for "now", and while it animates inside a
// window a timer redraws it thirty times a second (outside a window nothing
// ticks). The balls fill the view's bounds less `padding` on each side, in
// `color`. Main thread only.
#pragma once

#include "Foundation/Time.h"
#include "Foundation/Timer.h"
#include "UIKit/UIView.h"

#include <memory>
#include <vector>

namespace UIKit {

class LoadingIndicatorView : public UIView {
public:
    enum class Type { multipleScalingBalls };
    static UIColor defaultColor() { return UIColor::white(); }
    static constexpr Foundation::Seconds cycle { 1.0 };
    static constexpr Foundation::Seconds stagger { 0.2 };
    static constexpr int ballCount = 3;

    static std::shared_ptr<LoadingIndicatorView> create(CGRect frame, Type type = Type::multipleScalingBalls,
        std::optional<UIColor> color = std::nullopt, CGFloat padding = 0);
    ~LoadingIndicatorView() override;

    Type type() const { return m_type; }
    const UIColor& color() const { return m_color; }
    void setColor(UIColor color);
    CGFloat padding() const { return m_padding; }
    void setPadding(CGFloat padding);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    // Each ball's scale (of the full diameter) and opacity at the run loop's current time.
    struct Ball {
        CGFloat scale;
        CGFloat opacity;
    };
    std::vector<Ball> balls() const;

    void draw(CoreGraphics::CGContext&, CGRect) override;
    void didMoveToWindow() override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    LoadingIndicatorView(CGRect frame, Type, UIColor, CGFloat padding);

private:
    void updateTimer();

    Type m_type;
    UIColor m_color;
    CGFloat m_padding;
    bool m_animating { false };
    Foundation::TimePoint m_start {};
    std::shared_ptr<Foundation::Timer> m_timer;
};

} // namespace UIKit

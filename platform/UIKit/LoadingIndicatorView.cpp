/*
 * Draws a busy indicator whose balls' size and opacity are computed from the main run loop's clock
 * each time, not stored per frame. Start and stop set the flag and start time, and they and
 * didMoveToWindow go through updateTimer, which ties the redraw timer to being animated and in a
 * window; draw paints one circle per entry of balls().
 */
#include "UIKit/LoadingIndicatorView.h"

#include "CoreGraphics/CGContext.h"

#include "Foundation/RunLoop.h"
#include "UIKit/MainThread.h"
#include "UIKit/RedrawTimer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace UIKit {

std::shared_ptr<LoadingIndicatorView> LoadingIndicatorView::create(CGRect frame, Type type, std::optional<UIColor> color, CGFloat padding)
{
    requireMainThread("LoadingIndicatorView.init");
    // A missing colour becomes defaultColor().
    return std::shared_ptr<LoadingIndicatorView>(new LoadingIndicatorView(frame, type, color.value_or(defaultColor()), padding));
}

LoadingIndicatorView::LoadingIndicatorView(CGRect frame, Type type, UIColor color, CGFloat padding)
    : UIView(frame)
    , m_type(type)
    , m_color(color)
    , m_padding(padding)
{
}

LoadingIndicatorView::~LoadingIndicatorView()
{
    if (m_timer)
        m_timer->invalidate();
}

void LoadingIndicatorView::setColor(UIColor color)
{
    m_color = color;
    setNeedsDisplay();
}

void LoadingIndicatorView::setPadding(CGFloat padding)
{
    m_padding = padding;
    setNeedsDisplay();
}

void LoadingIndicatorView::startAnimating()
{
    requireMainThread("LoadingIndicatorView.startAnimating");
    // A repeated start returns here, keeping m_start so the phase does not jump back.
    if (m_animating)
        return;
    m_animating = true;
    m_start = Foundation::RunLoop::main().now();
    updateTimer();
    setNeedsDisplay();
}

void LoadingIndicatorView::stopAnimating()
{
    requireMainThread("LoadingIndicatorView.stopAnimating");
    if (!m_animating)
        return;
    m_animating = false;
    // balls() now returns nothing, so the redraw requested below clears the last frame.
    updateTimer();
    setNeedsDisplay();
}

void LoadingIndicatorView::didMoveToWindow()
{
    updateTimer();
}

void LoadingIndicatorView::updateTimer()
{
    updateRedrawTimer(m_timer, m_animating && window(), sharedAs<LoadingIndicatorView>(), Foundation::Seconds(1.0 / 30));
}

std::vector<LoadingIndicatorView::Ball> LoadingIndicatorView::balls() const
{
    std::vector<Ball> result;
    if (!m_animating)
        return result;
    double elapsed = (Foundation::RunLoop::main().now() - m_start).count();
    for (int i = 0; i < ballCount; ++i) {
        // Ball i lags i × stagger: at 0.5 s elapsed the balls are at 0.5, 0.3 and 0.1 of their
        // cycle, with opacities near 0.53, 0.74 and 0.95.
        double local = elapsed - stagger.count() * i;
        if (local < 0) {
            result.push_back({ 0, 0 }); // not started yet
            continue;
        }
        double progress = std::fmod(local, cycle.count()) / cycle.count();
        // Fades in over the first 5 % of the cycle, then out as it grows.
        double opacity = progress < 0.05 ? progress / 0.05 : (1 - progress) / 0.95;
        result.push_back({ progress, opacity });
    }
    return result;
}

void LoadingIndicatorView::draw(CoreGraphics::CGContext& context, CGRect)
{
    auto* cr = context.cairo();
    if (!cr)
        return;
    auto size = bounds().size;
    // Bounds 40×60 with padding 5 give a diameter of 30, so a ball at scale 0.5 has radius 7.5;
    // padding past half the short side clamps to 0.
    double diameter = std::max(0.0, std::min(size.width, size.height) - 2 * m_padding);
    for (auto& ball : balls()) {
        // save/restore keeps one ball's source colour from leaking into the next.
        cairo_save(cr);
        cairo_set_source_rgba(cr, m_color.red(), m_color.green(), m_color.blue(), m_color.alpha() * ball.opacity);
        cairo_arc(cr, size.width / 2, size.height / 2, diameter * ball.scale / 2, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

void LoadingIndicatorView::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIView::automationProperties(into);
    into["animating"] = m_animating;
}

} // namespace UIKit

/*
 * Draws the spinner with cairo and keeps it ticking. leadingSpoke derives the bright spoke from
 * the time elapsed on the main run loop since construction, draw fades the other spokes behind it,
 * and didMoveToWindow starts or stops the redraw timer. drawnRect applies the scale effect about
 * its anchor, and drawingOverflow reports the result whenever it leaves the bounds.
 */
#include "SwiftUI/CircularProgressView.h"

#include "CoreGraphics/CGContext.h"
#include "Foundation/RunLoop.h"
#include "UIKit/MainThread.h"
#include "UIKit/RedrawTimer.h"

#include <cairo.h>

#include <cmath>

namespace SwiftUI {

std::shared_ptr<CircularProgressView> CircularProgressView::create()
{
    UIKit::requireMainThread("ProgressView");
    return std::shared_ptr<CircularProgressView>(new CircularProgressView);
}

CircularProgressView::CircularProgressView()
    : HostedView(CGRect::zero())
    , m_start(Foundation::RunLoop::main().now())
{
}

CircularProgressView::~CircularProgressView()
{
    if (m_timer)
        m_timer->invalidate();
}

void CircularProgressView::setTint(std::optional<UIKit::UIColor> tint)
{
    m_tint = tint;
    setNeedsDisplay();
}

int CircularProgressView::leadingSpoke() const
{
    double elapsed = (Foundation::RunLoop::main().now() - m_start).count();
    // Example: 0.3 s elapsed with a 1 s revolution gives floor(0.3 × 8) = 2; the modulo wraps
    // later revolutions, so 1.3 s also gives 2.
    return int(std::floor(elapsed / revolution.count() * spokeCount)) % spokeCount;
}

CGRect CircularProgressView::drawnRect() const
{
    auto size = bounds().size;
    auto s = scale();
    auto anchor = scaleAnchor();
    double x = size.width * anchor.x, y = size.height * anchor.y;
    // Example: bounds of 20×20, the anchor at the centre (0.5, 0.5) and a scale of 2 give x = 10
    // and an origin of 10 − 20 = −10 with a size of 40×40, so the drawing overflows by 10 on each
    // side.
    return CGRect::make(x - x * s.width, y - y * s.height, size.width * s.width, size.height * s.height);
}

std::optional<CGRect> CircularProgressView::drawingOverflow() const
{
    auto drawn = drawnRect();
    auto size = bounds().size;
    if (drawn.minX() >= 0 && drawn.minY() >= 0 && drawn.maxX() <= size.width && drawn.maxY() <= size.height)
        return std::nullopt;
    return drawn;
}

void CircularProgressView::draw(CoreGraphics::CGContext& context, CGRect)
{
    auto* cr = context.cairo();
    if (!cr)
        return;
    auto drawn = drawnRect();
    double radius = std::min(drawn.width(), drawn.height()) / 2;
    if (radius <= 0)
        return;
    auto colour = m_tint.value_or(UIKit::UIColor::black());
    int leading = leadingSpoke();
    cairo_save(cr);
    cairo_translate(cr, drawn.midX(), drawn.midY());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, radius * 0.22);
    for (int spoke = 0; spoke < spokeCount; ++spoke) {
        // The leading spoke is opaque; each one behind it a step fainter.
        int behind = (leading - spoke + spokeCount) % spokeCount;
        double opacity = 1.0 - 0.85 * behind / (spokeCount - 1);
        // Subtracting π/2 puts spoke 0 at the top, and because cairo's y axis points down, rising
        // angles step clockwise.
        double angle = 2 * M_PI * spoke / spokeCount - M_PI / 2;
        double c = std::cos(angle), s = std::sin(angle);
        cairo_set_source_rgba(cr, colour.red(), colour.green(), colour.blue(), colour.alpha() * opacity);
        cairo_move_to(cr, c * radius * 0.45, s * radius * 0.45);
        cairo_line_to(cr, c * radius * 0.88, s * radius * 0.88);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void CircularProgressView::didMoveToWindow()
{
    HostedView::didMoveToWindow();
    UIKit::updateRedrawTimer(m_timer, bool(window()), sharedAs<CircularProgressView>(), revolution / spokeCount);
}

void CircularProgressView::automationProperties(Foundation::Value::Dictionary& into) const
{
    HostedView::automationProperties(into);
    into["progressViewStyle"] = "circular";
    into["indeterminate"] = true;
    into["animating"] = true;
    if (m_tint)
        into["tint"] = UIKit::hexDescription(*m_tint);
}

} // namespace SwiftUI

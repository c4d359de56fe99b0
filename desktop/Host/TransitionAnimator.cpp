#include "Host/TransitionAnimator.h"

#include <algorithm>
#include <cmath>

namespace Desktop {

TransitionAnimator::TransitionAnimator(GtkWidget* widget)
    : m_widget(widget)
{
}

TransitionAnimator::~TransitionAnimator()
{
    if (m_tick && m_widget)
        gtk_widget_remove_tick_callback(m_widget, m_tick);
}

double TransitionAnimator::progress(double elapsed, double seconds)
{
    if (seconds <= 0)
        return 1;
    double t = std::clamp(elapsed / seconds, 0.0, 1.0);
    // Ease in and out (cubic).
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

void TransitionAnimator::start(Kind kind, UIKit::CGRect area, GRefPtr<GdkTexture> before, double seconds)
{
    if (!before || area.isEmpty() || seconds <= 0)
        return;
    // A new animation of the same area replaces the one running there.
    std::erase_if(m_animations, [&](const Animation& animation) { return animation.area == area; });
    m_animations.push_back({ kind, area, std::move(before), seconds });
    ensureTicking();
    gtk_widget_queue_draw(m_widget);
}

std::vector<UIKit::CGRect> TransitionAnimator::movingAreas() const
{
    std::vector<UIKit::CGRect> areas;
    for (const auto& animation : m_animations)
        areas.push_back(animation.area);
    return areas;
}

void TransitionAnimator::ensureTicking()
{
    if (m_tick)
        return;
    m_tick = gtk_widget_add_tick_callback(m_widget, +[](GtkWidget* widget, GdkFrameClock*, gpointer self) -> gboolean {
        auto* animator = static_cast<TransitionAnimator*>(self);
        // Asked for here, outside the frame's drawing: the last frame draws
        // what the animations covered (live web views among it), and no
        // change of the content may come to ask for it.
        gtk_widget_queue_draw(widget);
        if (animator->m_animations.empty()) {
            animator->m_tick = 0;
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }, this, nullptr);
}

void TransitionAnimator::snapshot(GtkSnapshot* snapshot, const CurrentPicture& current)
{
    if (m_animations.empty())
        return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(m_widget);
    gint64 now = m_clock ? m_clock() : clock ? gdk_frame_clock_get_frame_time(clock) : g_get_monotonic_time();
    for (auto& animation : m_animations) {
        if (animation.startedAt < 0)
            animation.startedAt = now;
        double p = progress(double(now - animation.startedAt) / 1e6, animation.seconds);
        const auto& area = animation.area;
        auto bounds = [&](double dx) {
            graphene_rect_t rect;
            graphene_rect_init(&rect, float(area.origin.x + dx), float(area.origin.y), float(area.size.width), float(area.size.height));
            return rect;
        };
        graphene_rect_t clip = bounds(0);
        gtk_snapshot_push_clip(snapshot, &clip);
        switch (animation.kind) {
        case Kind::crossDissolve: {
            gtk_snapshot_push_opacity(snapshot, 1 - p);
            gtk_snapshot_append_texture(snapshot, animation.before.get(), &clip);
            gtk_snapshot_pop(snapshot);
            break;
        }
        case Kind::push: {
            auto fresh = current(area);
            graphene_rect_t old = bounds(-area.size.width / 3 * p);
            gtk_snapshot_append_texture(snapshot, animation.before.get(), &old);
            if (fresh) {
                graphene_rect_t incoming = bounds(area.size.width * (1 - p));
                gtk_snapshot_append_texture(snapshot, fresh.get(), &incoming);
            }
            break;
        }
        case Kind::pop: {
            auto fresh = current(area);
            if (fresh) {
                graphene_rect_t under = bounds(-area.size.width / 3 * (1 - p));
                gtk_snapshot_append_texture(snapshot, fresh.get(), &under);
            }
            graphene_rect_t leaving = bounds(area.size.width * p);
            gtk_snapshot_append_texture(snapshot, animation.before.get(), &leaving);
            break;
        }
        }
        gtk_snapshot_pop(snapshot);
    }
    // The frame without the finished ones is asked for on the next tick:
    // GTK drops a redraw that a widget asks for while it draws (it marks
    // the widget drawn once its snapshot returns).
    std::erase_if(m_animations, [&](const Animation& animation) {
        return animation.startedAt >= 0 && double(now - animation.startedAt) / 1e6 >= animation.seconds;
    });
}

} // namespace Desktop

// TransitionAnimator: the desktop window's view transitions and navigation
// pushes and pops, stepped on GDK's frame clock.
//
// UIKit applies an animated change at once and keeps the view transition (or
// the navigation controller's pending transition) as a record; the window
// shows the change over its duration. The host hands over a picture of the
// area as it was before the change (from its backing store); each frame then
// draws, over the area's new picture:
//  - crossDissolve: the old picture fading out;
//  - push: the new picture sliding in from the right over the old one, which
//    moves a third of the way left;
//  - pop: the old picture sliding out to the right, uncovering the new one.
// While any animation runs, a tick callback asks for a frame on every tick
// of the frame clock; once all are done it asks for one more, the frame
// without them, and then no more.
//
// Main thread only (GTK's).
#pragma once

#include "UIKit/UIGeometry.h"
#include "WebKitGTK/GRefPtr.h"

#include <gtk/gtk.h>

#include <functional>
#include <vector>

namespace Desktop {

class TransitionAnimator {
public:
    enum class Kind { crossDissolve, push, pop };

    explicit TransitionAnimator(GtkWidget* widget);
    ~TransitionAnimator();
    TransitionAnimator(const TransitionAnimator&) = delete;
    TransitionAnimator& operator=(const TransitionAnimator&) = delete;

    // Starts animating `area` (points) from the picture `before` over `seconds`.
    void start(Kind, UIKit::CGRect area, GRefPtr<GdkTexture> before, double seconds);
    // Until the frame after the last animation has been asked for.
    bool isRunning() const { return !m_animations.empty() || m_tick; }
    // Areas where pictures move: live child widgets there are not drawn until it ends.
    std::vector<UIKit::CGRect> movingAreas() const;

    // Draws the running animations; `current` answers the new picture of an area.
    using CurrentPicture = std::function<GRefPtr<GdkTexture>(UIKit::CGRect area)>;
    void snapshot(GtkSnapshot*, const CurrentPicture& current);

    // How far an animation of `seconds` is, `elapsed` seconds in (0...1, eased in and out).
    static double progress(double elapsed, double seconds);

    // The time animations step by, in microseconds: the frame clock's frame
    // time unless a clock is set (tests pin it to draw an exact moment).
    using Clock = std::function<gint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    struct Animation {
        Kind kind;
        UIKit::CGRect area;
        GRefPtr<GdkTexture> before;
        double seconds;
        gint64 startedAt { -1 }; // frame-clock microseconds, set on the first frame
    };
    void ensureTicking();

    GtkWidget* m_widget;
    std::vector<Animation> m_animations;
    Clock m_clock;
    guint m_tick { 0 };
};

} // namespace Desktop

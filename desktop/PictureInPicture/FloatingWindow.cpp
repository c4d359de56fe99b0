#include "PictureInPicture/FloatingWindow.h"

#include "Foundation/Check.h"
#include "ImageIO/ImageDecoder.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <gdk/x11/gdkx.h>
#endif

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Desktop {

namespace {

constexpr double minimumAspect = 0.25, maximumAspect = 4.0;

double clampedAspect(double aspect)
{
    if (!(aspect > 0) || !std::isfinite(aspect))
        return 16.0 / 9.0;
    return std::clamp(aspect, minimumAspect, maximumAspect);
}

int heightFor(int width, double aspect)
{
    return std::max(1, int(std::lround(width / aspect)));
}

// The controls: small round buttons over the picture's top-right corner, or
// in a dark bar under it.
constexpr const char* s_style = R"CSS(
.quillscope-pip { background: black; }
.quillscope-pip-control { min-width: 24px; min-height: 24px; padding: 2px; margin: 6px 3px;
    border-radius: 999px; background: rgba(0, 0, 0, 0.55); color: white; border: none; box-shadow: none; }
.quillscope-pip-control:hover { background: rgba(0, 0, 0, 0.8); }
.quillscope-pip-bar { background: #1c1c1e; }
.quillscope-pip-bar .quillscope-pip-control { margin: 3px 3px; background: rgba(255, 255, 255, 0.16); }
.quillscope-pip-bar .quillscope-pip-control:hover { background: rgba(255, 255, 255, 0.3); }
.quillscope-pip-grip { min-width: 18px; min-height: 18px; background: linear-gradient(135deg, transparent 55%, rgba(255,255,255,0.6) 55%); }
)CSS";

void installStyleOnce(GdkDisplay* display)
{
    static GdkDisplay* styled = nullptr;
    if (styled == display)
        return;
    styled = display;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, s_style, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

GtkWidget* controlButton(const char* glyph, const char* tooltip)
{
    GtkWidget* button = gtk_button_new_with_label(glyph);
    gtk_widget_add_css_class(button, "quillscope-pip-control");
    gtk_widget_set_tooltip_text(button, tooltip);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, tooltip, -1);
    gtk_widget_set_focusable(button, FALSE);
    return button;
}

} // namespace

FloatingWindow::FloatingWindow(Client& client, double aspect, Controls controls)
    : m_client(client)
    , m_aspect(clampedAspect(aspect))
{
    build(controls);
}

FloatingWindow::~FloatingWindow()
{
    if (m_hosted)
        takeWidget();
    if (m_pointerHandler)
        g_signal_handler_disconnect(gtk_widget_get_display(GTK_WIDGET(m_window)), m_pointerHandler);
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window)); surface && m_layoutHandler)
            g_signal_handler_disconnect(surface, m_layoutHandler);
        gtk_window_destroy(m_window);
        m_window = nullptr;
    }
    g_clear_object(&m_picture);
}

void FloatingWindow::build(Controls controls)
{
    QS_CHECK(gtk_is_initialized(), "FloatingWindow needs GTK set up on a display");
    installStyleOnce(gdk_display_get_default());

    m_window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(m_window, "Picture in Picture");
    gtk_window_set_decorated(m_window, FALSE);
    gtk_window_set_resizable(m_window, TRUE);
    gtk_widget_add_css_class(GTK_WIDGET(m_window), "quillscope-pip");

    m_overlay = gtk_overlay_new();
    gtk_widget_set_hexpand(m_overlay, TRUE);
    gtk_widget_set_vexpand(m_overlay, TRUE);
    m_picture = GTK_WIDGET(g_object_ref_sink(gtk_picture_new()));
    gtk_picture_set_can_shrink(GTK_PICTURE(m_picture), TRUE);
    gtk_picture_set_content_fit(GTK_PICTURE(m_picture), GTK_CONTENT_FIT_CONTAIN);
    gtk_widget_set_hexpand(m_picture, TRUE);
    gtk_widget_set_vexpand(m_picture, TRUE);
    gtk_overlay_set_child(GTK_OVERLAY(m_overlay), m_picture);

    GtkWidget* back = controlButton("\u2197", "Back to the app");
    GtkWidget* close = controlButton("\u2715", "Close");
    gtk_widget_set_name(back, "quillscope-pip-back");
    gtk_widget_set_name(close, "quillscope-pip-close");
    g_signal_connect(back, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) { static_cast<FloatingWindow*>(self)->pressBackToApp(); }), this);
    g_signal_connect(close, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) { static_cast<FloatingWindow*>(self)->pressClose(); }), this);

    if (controls == Controls::overPicture) {
        // Dragging anywhere on the picture moves the window.
        makeMovable(m_picture);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_set_halign(box, GTK_ALIGN_END);
        gtk_widget_set_valign(box, GTK_ALIGN_START);
        gtk_box_append(GTK_BOX(box), back);
        gtk_box_append(GTK_BOX(box), close);
        gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), box);
        GtkWidget* grip = makeGrip();
        gtk_widget_set_halign(grip, GTK_ALIGN_END);
        gtk_widget_set_valign(grip, GTK_ALIGN_END);
        gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), grip);
        gtk_window_set_child(m_window, m_overlay);
    } else {
        // The bar: its free part moves the window, then the two controls and
        // the grip in the window's bottom-right corner.
        GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_add_css_class(bar, "quillscope-pip-bar");
        GtkWidget* free = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_set_hexpand(free, TRUE);
        makeMovable(free);
        gtk_box_append(GTK_BOX(bar), free);
        gtk_box_append(GTK_BOX(bar), back);
        gtk_box_append(GTK_BOX(bar), close);
        GtkWidget* grip = makeGrip();
        gtk_widget_set_valign(grip, GTK_ALIGN_END);
        gtk_box_append(GTK_BOX(bar), grip);
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_append(GTK_BOX(column), m_overlay);
        gtk_box_append(GTK_BOX(column), bar);
        gtk_window_set_child(m_window, column);
        int natural = 0;
        gtk_widget_measure(bar, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
        m_barHeight = natural;
        gtk_widget_set_size_request(bar, -1, m_barHeight);
    }
    // Nothing in the window holds the keyboard focus (see refuseFocus).
    gtk_widget_set_can_focus(gtk_window_get_child(m_window), FALSE);
    gtk_window_set_default_size(m_window, defaultWidth, heightFor(defaultWidth, m_aspect) + m_barHeight);

    g_signal_connect(m_window, "realize", G_CALLBACK(+[](GtkWidget*, gpointer self) {
        auto* window = static_cast<FloatingWindow*>(self);
        window->placeNearBottomRight();
        window->refuseFocus();
        window->watchPointer();
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window->m_window));
        window->m_layoutHandler = g_signal_connect(surface, "layout", G_CALLBACK(+[](GdkSurface*, int width, int height, gpointer self) {
            static_cast<FloatingWindow*>(self)->layoutChanged(width, height);
        }), self);
    }), this);
    g_signal_connect(m_window, "map", G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<FloatingWindow*>(self)->mapped(); }), this);
    g_signal_connect(m_window, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<FloatingWindow*>(self)->unmapped(); }), this);
    g_signal_connect(m_window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
        static_cast<FloatingWindow*>(self)->pressClose();
        return TRUE; // the client closes it
    }), this);
}

GtkWidget* FloatingWindow::makeGrip()
{
    // Resizes with the aspect ratio kept (window managers resize freely).
    GtkWidget* grip = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(grip, "quillscope-pip-grip");
    gtk_widget_set_cursor_from_name(grip, "se-resize");
    GtkGesture* drag = gtk_gesture_drag_new();
    g_signal_connect(drag, "drag-begin", G_CALLBACK(+[](GtkGestureDrag* gesture, double, double, gpointer self) {
        auto* window = static_cast<FloatingWindow*>(self);
        window->m_gripStartWidth = gtk_widget_get_width(GTK_WIDGET(window->m_window));
        window->m_gripStartOrigin = window->gripOrigin(gesture);
    }), this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(+[](GtkGestureDrag* gesture, double dx, double dy, gpointer self) {
        auto* window = static_cast<FloatingWindow*>(self);
        // The gesture measures from the grip, which moves as the window
        // grows: measured from the window instead, the corner stays under
        // the pointer rather than following it at half its pace.
        auto origin = window->gripOrigin(gesture);
        dx += origin.first - window->m_gripStartOrigin.first;
        dy += origin.second - window->m_gripStartOrigin.second;
        // The larger of the two moves decides, so the corner follows the pointer.
        double byWidth = dx;
        double byHeight = dy * window->m_aspect;
        window->resizeTo(window->m_gripStartWidth + int(std::lround(std::abs(byWidth) > std::abs(byHeight) ? byWidth : byHeight)));
    }), this);
    gtk_widget_add_controller(grip, GTK_EVENT_CONTROLLER(drag));
    return grip;
}

void FloatingWindow::makeMovable(GtkWidget* area)
{
    GtkGesture* drag = gtk_gesture_drag_new();
    g_signal_connect_swapped(drag, "drag-begin", G_CALLBACK(+[](gpointer self) { static_cast<FloatingWindow*>(self)->moveBegan(); }), this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(+[](GtkGestureDrag* gesture, double dx, double dy, gpointer self) {
        static_cast<FloatingWindow*>(self)->moveFollowsPointer(gesture, dx, dy);
    }), this);
    g_signal_connect_swapped(drag, "drag-end", G_CALLBACK(+[](gpointer self) { static_cast<FloatingWindow*>(self)->m_moving = Moving::no; }), this);
    gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(drag));
    m_moveGesture = drag;
    // Every press starts afresh. On a loaded machine the move's gesture was
    // seen to keep its sequence past the release (the window moving under
    // the pointer) and to take the next drag, of the grip, for the rest of
    // the old one, jumping the window back: a move follows only the press
    // that began it.
    GtkEventController* presses = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(presses, GTK_PHASE_CAPTURE);
    g_signal_connect(presses, "event", G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer self) -> gboolean {
        auto* window = static_cast<FloatingWindow*>(self);
        if (gdk_event_get_event_type(event) == GDK_BUTTON_PRESS) {
            ++window->m_presses;
            window->m_moving = Moving::no;
            gtk_event_controller_reset(GTK_EVENT_CONTROLLER(window->m_moveGesture));
        }
        return FALSE;
    }), this);
    gtk_widget_add_controller(GTK_WIDGET(m_window), presses);
}

void FloatingWindow::moveBegan()
{
    m_moving = Moving::no;
    m_movePress = m_presses;
}

void FloatingWindow::moveFollowsPointer(GtkGestureDrag* gesture, double dx, double dy)
{
    GtkWidget* area = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
    if (m_moving == Moving::byWindowManager || m_movePress != m_presses)
        return; // the window manager has it, or this is what is left of an earlier press
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window));
    if (!surface)
        return;
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    bool movesItself = GDK_IS_X11_DISPLAY(display)
        && !gdk_x11_screen_supports_net_wm_hint(gdk_x11_display_get_screen(display), "_NET_WM_MOVERESIZE");
    if (movesItself) {
        // No window manager to move it: follow the pointer on the root
        // window (the window moves under the gesture, so the gesture's own
        // offsets are not the pointer's).
        Display* xdisplay = gdk_x11_display_get_xdisplay(display);
        Window xid = gdk_x11_surface_get_xid(surface);
        Window root = DefaultRootWindow(xdisplay), child;
        // Where the pointer was on the root window for the event handled now:
        // not where it is now, which on a busy machine is already a later
        // drag's place.
        auto pointer = pointerAt(gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(gesture)));
        if (!pointer)
            return;
        int rootX = pointer->first, rootY = pointer->second;
        if (m_moving == Moving::no) {
            if (!gtk_drag_check_threshold(area, 0, 0, int(dx), int(dy)))
                return;
            gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
            // Where the press was on the root window: the window has not
            // moved since, so its place and the press's place in it say it
            // exactly (the pointer itself may be further on by now, on a
            // busy machine, and the window would lag it by that much).
            int windowX = 0, windowY = 0;
            XTranslateCoordinates(xdisplay, xid, root, 0, 0, &windowX, &windowY, &child);
            double startX = 0, startY = 0, inWindowX = 0, inWindowY = 0, nativeX = 0, nativeY = 0;
            gtk_gesture_drag_get_start_point(gesture, &startX, &startY);
            gtk_widget_translate_coordinates(area, GTK_WIDGET(m_window), startX, startY, &inWindowX, &inWindowY);
            gtk_native_get_surface_transform(GTK_NATIVE(m_window), &nativeX, &nativeY);
            int scale = gdk_surface_get_scale_factor(surface);
            m_moveStartPointer = { windowX + int(std::lround((inWindowX + nativeX) * scale)), windowY + int(std::lround((inWindowY + nativeY) * scale)) };
            m_moveStartWindow = { windowX, windowY };
            m_moving = Moving::byPointer;
            m_bottomRight.reset(); // the user's place wins over the opening corner
        }
        XMoveWindow(xdisplay, xid, m_moveStartWindow.first + rootX - m_moveStartPointer.first,
            m_moveStartWindow.second + rootY - m_moveStartPointer.second);
        XFlush(xdisplay);
        return;
    }
#endif
    // A window manager (or a compositor) moves windows: hand the drag over.
    if (!gtk_drag_check_threshold(area, 0, 0, int(dx), int(dy)) || !GDK_IS_TOPLEVEL(surface))
        return;
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    double startX = 0, startY = 0, windowX = 0, windowY = 0, nativeX = 0, nativeY = 0;
    gtk_gesture_drag_get_start_point(gesture, &startX, &startY);
    gtk_widget_translate_coordinates(area, GTK_WIDGET(m_window), startX, startY, &windowX, &windowY);
    gtk_native_get_surface_transform(GTK_NATIVE(m_window), &nativeX, &nativeY);
    m_moving = Moving::byWindowManager;
    m_bottomRight.reset();
    gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), gtk_gesture_get_device(GTK_GESTURE(gesture)),
        int(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture))), windowX + nativeX, windowY + nativeY,
        gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(gesture)));
    gtk_event_controller_reset(GTK_EVENT_CONTROLLER(gesture));
}

void FloatingWindow::watchPointer()
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    if (!GDK_IS_X11_DISPLAY(display) || m_pointerHandler)
        return;
    // GDK hands every X event to this signal before it makes its own of it,
    // the XInput2 event's data already read: the root position of each of
    // the window's pointer events is kept, by the X server's time.
    m_pointerHandler = g_signal_connect(display, "xevent", G_CALLBACK(+[](GdkX11Display*, gpointer data, gpointer self) -> gboolean {
        auto* window = static_cast<FloatingWindow*>(self);
        auto* xevent = static_cast<XEvent*>(data);
        if (xevent->type != GenericEvent || !xevent->xcookie.data)
            return FALSE;
        int type = xevent->xcookie.evtype;
        if (type != XI_Motion && type != XI_ButtonPress && type != XI_ButtonRelease)
            return FALSE;
        auto* event = static_cast<XIDeviceEvent*>(xevent->xcookie.data);
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window->m_window));
        if (!surface || event->event != gdk_x11_surface_get_xid(surface))
            return FALSE;
        window->m_pointerTrail.push_back({ std::uint32_t(event->time), int(std::lround(event->root_x)), int(std::lround(event->root_y)) });
        if (window->m_pointerTrail.size() > 256)
            window->m_pointerTrail.pop_front();
        return FALSE;
    }), this);
#endif
}

std::optional<std::pair<int, int>> FloatingWindow::pointerAt(std::uint32_t time) const
{
    // The last of the events of that time (several can share a millisecond:
    // GTK hands on the last of a run of motions).
    for (auto it = m_pointerTrail.rbegin(); it != m_pointerTrail.rend(); ++it) {
        if (it->time == time)
            return std::pair { it->x, it->y };
    }
    return std::nullopt;
}

void FloatingWindow::refuseFocus()
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window));
    if (!surface || !GDK_IS_X11_DISPLAY(display))
        return;
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    Window xid = gdk_x11_surface_get_xid(surface);
    // A user time of 0: not to be focused when it is mapped (EWMH). GDK
    // keeps it, as it only ever moves a window's user time forward.
    gdk_x11_surface_set_user_time(surface, 0);
    // The ICCCM's "no input" model: no input hint, and no WM_TAKE_FOCUS,
    // which would let a window manager hand the focus over all the same.
    // GDK writes the hints again when it maps the window (mapped() then
    // writes ours once more); it sets the protocols only here, at realize.
    if (XWMHints* hints = XGetWMHints(xdisplay, xid)) {
        hints->flags |= InputHint;
        hints->input = False;
        XSetWMHints(xdisplay, xid, hints);
        XFree(hints);
    } else {
        XWMHints fresh {};
        fresh.flags = InputHint;
        fresh.input = False;
        XSetWMHints(xdisplay, xid, &fresh);
    }
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(xdisplay, xid, &protocols, &count)) {
        Atom takeFocus = gdk_x11_get_xatom_by_name_for_display(display, "WM_TAKE_FOCUS");
        std::vector<Atom> kept;
        for (int i = 0; i < count; ++i)
            if (protocols[i] != takeFocus)
                kept.push_back(protocols[i]);
        XFree(protocols);
        XSetWMProtocols(xdisplay, xid, kept.data(), int(kept.size()));
    }
#endif
}

std::pair<double, double> FloatingWindow::gripOrigin(GtkGestureDrag* gesture) const
{
    GtkWidget* grip = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
    double x = 0, y = 0;
    gtk_widget_translate_coordinates(grip, GTK_WIDGET(m_window), 0, 0, &x, &y);
    return { x, y };
}

void FloatingWindow::present()
{
    if (m_presented)
        return;
    m_presented = true;
    // Shown, not presented: presenting also asks for the keyboard focus
    // (without a window manager GDK sets it on the window itself).
    gtk_widget_set_visible(GTK_WIDGET(m_window), TRUE);
}

void FloatingWindow::close()
{
    if (m_closing)
        return;
    m_closing = true;
    bool wasShown = m_shown;
    gtk_widget_set_visible(GTK_WIDGET(m_window), FALSE);
    if (!wasShown)
        announceHidden(); // never reached the screen: gone all the same
}

void FloatingWindow::announceHidden()
{
    // One turn later, as a window manager would confirm it: callers of
    // close() never hear of it inside their own call.
    struct Later {
        std::weak_ptr<bool> alive;
        FloatingWindow* window;
    };
    g_idle_add_once([](gpointer data) {
        std::unique_ptr<Later> later(static_cast<Later*>(data));
        if (!later->alive.expired())
            later->window->m_client.floatingWindowDidHide(*later->window);
    }, new Later { m_alive, this });
}

void FloatingWindow::mapped()
{
    m_shown = true;
    refuseFocus();
    keepAbove();
    // Shown means drawn: the client hears of it after the first paint.
    m_announceShown = true;
    watchFirstPaint();
}

void FloatingWindow::watchFirstPaint()
{
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(m_window));
    if (clock && !m_paintHandler)
        m_paintHandler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](gpointer self) {
            static_cast<FloatingWindow*>(self)->notePaint();
        }), this);
    gtk_widget_queue_draw(GTK_WIDGET(m_window));
}

void FloatingWindow::notePaint()
{
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(m_window));
    if (m_paintHandler && clock) {
        g_signal_handler_disconnect(clock, m_paintHandler);
        m_paintHandler = 0;
    }
    if (m_hasContent && !m_firstPaint)
        m_firstPaint = std::chrono::steady_clock::now();
    if (std::exchange(m_announceShown, false) && !m_closing)
        m_client.floatingWindowDidShow(*this);
}

void FloatingWindow::unmapped()
{
    if (!m_shown)
        return;
    m_shown = false;
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(m_window)); clock && m_paintHandler) {
        g_signal_handler_disconnect(clock, m_paintHandler);
        m_paintHandler = 0;
    }
    if (m_closing)
        announceHidden();
}

void FloatingWindow::placeNearBottomRight()
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    if (!GDK_IS_X11_DISPLAY(display))
        return; // Wayland: the compositor places windows
    GListModel* monitors = gdk_display_get_monitors(display);
    if (g_list_model_get_n_items(monitors) == 0)
        return;
    GdkMonitor* monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0));
    GdkRectangle area;
    gdk_x11_monitor_get_workarea(monitor, &area);
    g_object_unref(monitor);
    m_bottomRight = { area.x + area.width - margin, area.y + area.height - margin };
    keepBottomRight(0, 0);
#endif
}

void FloatingWindow::keepBottomRight(int width, int height)
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window));
    if (!m_bottomRight || !surface || !GDK_IS_X11_DISPLAY(display))
        return;
    if (width <= 0 || height <= 0)
        gtk_window_get_default_size(m_window, &width, &height);
    int scale = gdk_surface_get_scale_factor(surface);
    int x = std::max(0, m_bottomRight->first - width);
    int y = std::max(0, m_bottomRight->second - height);
    XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface), x * scale, y * scale);
#endif
}

std::optional<std::pair<int, int>> FloatingWindow::screenPosition() const
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window));
    if (!m_shown || !surface || !GDK_IS_X11_DISPLAY(display))
        return std::nullopt;
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(xdisplay, gdk_x11_surface_get_xid(surface), DefaultRootWindow(xdisplay), 0, 0, &x, &y, &child);
    int scale = gdk_surface_get_scale_factor(surface);
    return std::pair { x / scale, y / scale };
#else
    return std::nullopt;
#endif
}

void FloatingWindow::rememberBottomRight()
{
    // An anchor not yet applied (the window not laid out yet) still holds.
    if (m_bottomRight)
        return;
    if (auto position = screenPosition())
        m_bottomRight = { position->first + gtk_widget_get_width(GTK_WIDGET(m_window)), position->second + gtk_widget_get_height(GTK_WIDGET(m_window)) };
}

void FloatingWindow::keepAbove()
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    if (!GDK_IS_X11_DISPLAY(display))
        return; // Wayland has no protocol for it
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window));
    if (!surface)
        return;
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    Window xid = gdk_x11_surface_get_xid(surface);
    Atom state = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE");
    Atom above = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_ABOVE");
    if (gdk_x11_screen_supports_net_wm_hint(gdk_x11_display_get_screen(display), "_NET_WM_STATE_ABOVE")) {
        // A window manager keeps the state: ask it (EWMH _NET_WM_STATE_ADD).
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = xid;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;
        event.xclient.data.l[1] = long(above);
        event.xclient.data.l[3] = 1; // a normal application
        XSendEvent(xdisplay, DefaultRootWindow(xdisplay), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        // No window manager to ask: record the state on the window itself.
        unsigned long value = above;
        XChangeProperty(xdisplay, xid, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
        XRaiseWindow(xdisplay, xid);
    }
    XFlush(xdisplay);
    m_keptAbove = true;
#endif
}

void FloatingWindow::setAspect(double aspect)
{
    aspect = clampedAspect(aspect);
    if (std::abs(aspect - m_aspect) < 1e-3)
        return;
    m_aspect = aspect;
    // The picture's shape changed, not the user's choice of place: the
    // corner nearest the screen's corner stays where it is.
    rememberBottomRight();
    int width = gtk_widget_get_width(GTK_WIDGET(m_window));
    resizeTo(width > 0 ? width : defaultWidth);
}

void FloatingWindow::resizeTo(int width)
{
    width = std::max(minimumWidth, width);
    if (GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window))) {
        GListModel* monitors = gdk_display_get_monitors(display);
        if (g_list_model_get_n_items(monitors) > 0) {
            GdkMonitor* monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0));
            GdkRectangle geometry;
            gdk_monitor_get_geometry(monitor, &geometry);
            g_object_unref(monitor);
            width = std::min({ width, geometry.width, int((geometry.height - m_barHeight) * m_aspect) });
        }
    }
    m_askedSize = { width, heightFor(width, m_aspect) + m_barHeight };
    m_askAgain = 3;
    gtk_window_set_default_size(m_window, m_askedSize->first, m_askedSize->second);
}

int FloatingWindow::pixelWidth() const
{
    return gtk_widget_get_width(m_overlay) * gtk_widget_get_scale_factor(m_overlay);
}

int FloatingWindow::pixelHeight() const
{
    return gtk_widget_get_height(m_overlay) * gtk_widget_get_scale_factor(m_overlay);
}

void FloatingWindow::layoutChanged(int width, int height)
{
    if (m_askedSize) {
        if (*m_askedSize == std::pair { width, height }) {
            m_askedSize.reset();
        } else if (m_askAgain > 0) {
            // A size from before the request (on a loaded machine, the X
            // server's answer to the size the window opened with, as the
            // picture's shape arrives) has become GTK's remembered size and
            // would stay: ask again, a few times, so as not to fight a
            // window manager that keeps its own size.
            --m_askAgain;
            gtk_window_set_default_size(m_window, m_askedSize->first, m_askedSize->second);
        }
    }
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
    if (m_bottomRight) {
        keepBottomRight(width, height);
        m_bottomRight.reset();
    }
    // The picture's area; a move lays the window out too, and changes nothing here.
    height = std::max(1, height - m_barHeight);
    std::pair size { width * scale, height * scale };
    if (m_reportedSize == size)
        return;
    m_reportedSize = size;
    // A larger window than the frame was decoded for: decode it again, when
    // the picture has more pixels to give. (A frame already at its full size
    // stays as it is: decoding it again would change the picture, resize the
    // window's content and bring this same call back on every frame.)
    if (m_frame && m_decodedReduced && (size.first > m_decodedWidth || size.second > m_decodedHeight))
        decodeShownFrame();
    m_client.floatingWindowDidResize(*this, size.first, size.second);
}

void FloatingWindow::showFrame(const CoreMedia::CMSampleBufferRef& frame)
{
    if (!frame || !frame->dataBuffer())
        return;
    if (CoreMedia::CMSampleBufferHasSameData(frame, m_frame)) {
        m_frame = frame;
        return;
    }
    auto previous = std::exchange(m_frame, frame);
    if (!decodeShownFrame())
        m_frame = previous; // undecodable: the last frame stays
}

bool FloatingWindow::decodeShownFrame()
{
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
    int width = gtk_widget_get_width(GTK_WIDGET(m_window));
    int height = gtk_widget_get_height(GTK_WIDGET(m_window));
    if (width <= 0 || height <= 0)
        gtk_window_get_default_size(m_window, &width, &height);
    height -= m_barHeight;
    auto block = m_frame->dataBuffer();
    std::size_t size = std::min(m_frame->totalSampleSize(), block->dataLength());
    ImageIO::DecodeOptions options;
    options.coverWidth = std::size_t(std::max(1, width * scale));
    options.coverHeight = std::size_t(std::max(1, height * scale));
    auto decoded = ImageIO::decodeImage(block->data(), size, options);
    if (!decoded)
        return false;
    const auto& image = *decoded.value().image;
    // The bitmap is BGRX with 0xFF in X: GDK's premultiplied BGRA, opaque.
    GBytes* bytes = g_bytes_new(image.data(), image.bytesPerRow() * image.height());
    GdkTexture* texture = gdk_memory_texture_new(int(image.width()), int(image.height()), GDK_MEMORY_B8G8R8A8_PREMULTIPLIED, bytes, image.bytesPerRow());
    g_bytes_unref(bytes);
    gtk_picture_set_paintable(GTK_PICTURE(m_picture), GDK_PAINTABLE(texture));
    g_object_unref(texture);
    m_decodedWidth = int(image.width());
    m_decodedHeight = int(image.height());
    auto fullSize = ImageIO::readJPEGSize(block->data(), size);
    m_decodedReduced = fullSize && (image.width() < fullSize->width || image.height() < fullSize->height);
    bool first = !m_hasContent;
    m_hasContent = true;
    ++m_framesShown;
    if (first && m_shown)
        watchFirstPaint();
    return true;
}

void FloatingWindow::hostWidget(GtkWidget* widget)
{
    QS_CHECK(!m_hosted, "FloatingWindow already hosts a widget");
    QS_CHECK(!gtk_widget_get_parent(widget), "FloatingWindow::hostWidget: the widget still has a parent");
    m_hosted = widget;
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_widget_set_vexpand(widget, TRUE);
    // Here it takes no keyboard focus (a click on a page asks for it); it
    // gets its own back with takeWidget().
    m_hostedCanFocus = gtk_widget_get_can_focus(widget);
    gtk_widget_set_can_focus(widget, FALSE);
    // The page takes the picture's place (and its pointer events).
    gtk_overlay_set_child(GTK_OVERLAY(m_overlay), widget);
    gtk_widget_set_visible(widget, TRUE);
    m_hasContent = true;
    if (m_shown)
        watchFirstPaint();
}

void FloatingWindow::takeWidget()
{
    if (!m_hosted)
        return;
    GtkWidget* hosted = std::exchange(m_hosted, nullptr);
    gtk_overlay_set_child(GTK_OVERLAY(m_overlay), m_picture);
    gtk_widget_set_can_focus(hosted, m_hostedCanFocus);
}

void FloatingWindow::pressBackToApp()
{
    if (!m_closing)
        m_client.floatingWindowBackToApp(*this);
}

void FloatingWindow::pressClose()
{
    if (!m_closing)
        m_client.floatingWindowClose(*this);
}

} // namespace Desktop

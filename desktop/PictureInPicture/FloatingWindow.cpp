#include "PictureInPicture/FloatingWindow.h"

#include "Foundation/Check.h"
#include "ImageIO/ImageDecoder.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>
#endif

#include <algorithm>
#include <cmath>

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

// The controls: small round buttons over the picture's top-right corner.
constexpr const char* s_style = R"CSS(
.quillscope-pip { background: black; }
.quillscope-pip-control { min-width: 24px; min-height: 24px; padding: 2px; margin: 6px 3px;
    border-radius: 999px; background: rgba(0, 0, 0, 0.55); color: white; border: none; box-shadow: none; }
.quillscope-pip-control:hover { background: rgba(0, 0, 0, 0.8); }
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

FloatingWindow::FloatingWindow(Client& client, double aspect)
    : m_client(client)
    , m_aspect(clampedAspect(aspect))
{
    build();
}

FloatingWindow::~FloatingWindow()
{
    if (m_hosted)
        takeWidget();
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window)); surface && m_layoutHandler)
            g_signal_handler_disconnect(surface, m_layoutHandler);
        gtk_window_destroy(m_window);
        m_window = nullptr;
    }
    g_clear_object(&m_handle);
}

void FloatingWindow::build()
{
    QS_CHECK(gtk_is_initialized(), "FloatingWindow needs GTK set up on a display");
    installStyleOnce(gdk_display_get_default());

    m_window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(m_window, "Picture in Picture");
    gtk_window_set_decorated(m_window, FALSE);
    gtk_window_set_resizable(m_window, TRUE);
    gtk_window_set_default_size(m_window, defaultWidth, heightFor(defaultWidth, m_aspect));
    gtk_widget_add_css_class(GTK_WIDGET(m_window), "quillscope-pip");

    m_overlay = gtk_overlay_new();
    // Dragging anywhere on the picture moves the window.
    GtkWidget* handle = gtk_window_handle_new();
    m_handle = GTK_WIDGET(g_object_ref_sink(handle));
    m_picture = gtk_picture_new();
    gtk_picture_set_can_shrink(GTK_PICTURE(m_picture), TRUE);
    gtk_picture_set_content_fit(GTK_PICTURE(m_picture), GTK_CONTENT_FIT_CONTAIN);
    gtk_widget_set_hexpand(m_picture, TRUE);
    gtk_widget_set_vexpand(m_picture, TRUE);
    gtk_window_handle_set_child(GTK_WINDOW_HANDLE(handle), m_picture);
    gtk_overlay_set_child(GTK_OVERLAY(m_overlay), handle);

    GtkWidget* controls = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_halign(controls, GTK_ALIGN_END);
    gtk_widget_set_valign(controls, GTK_ALIGN_START);
    GtkWidget* back = controlButton("\u2197", "Back to the app");
    GtkWidget* close = controlButton("\u2715", "Close");
    gtk_widget_set_name(back, "quillscope-pip-back");
    gtk_widget_set_name(close, "quillscope-pip-close");
    gtk_box_append(GTK_BOX(controls), back);
    gtk_box_append(GTK_BOX(controls), close);
    gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), controls);
    g_signal_connect(back, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) { static_cast<FloatingWindow*>(self)->pressBackToApp(); }), this);
    g_signal_connect(close, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) { static_cast<FloatingWindow*>(self)->pressClose(); }), this);

    // The grip: resizes with the aspect ratio kept (window managers resize freely).
    GtkWidget* grip = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(grip, "quillscope-pip-grip");
    gtk_widget_set_halign(grip, GTK_ALIGN_END);
    gtk_widget_set_valign(grip, GTK_ALIGN_END);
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
    gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), grip);

    gtk_window_set_child(m_window, m_overlay);

    g_signal_connect(m_window, "realize", G_CALLBACK(+[](GtkWidget*, gpointer self) {
        auto* window = static_cast<FloatingWindow*>(self);
        window->placeNearBottomRight();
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
    gtk_window_present(m_window);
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
            width = std::min({ width, geometry.width, int(geometry.height * m_aspect) });
        }
    }
    m_askedSize = { width, heightFor(width, m_aspect) };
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
    // A larger window than the frame was decoded for: decode it again, when
    // the picture has more pixels to give. (A frame already at its full size
    // stays as it is: decoding it again would change the picture, resize the
    // window's content and bring this same call back on every frame.)
    if (m_frame && m_decodedReduced && (width * scale > m_decodedWidth || height * scale > m_decodedHeight))
        decodeShownFrame();
    if (m_bottomRight) {
        keepBottomRight(width, height);
        m_bottomRight.reset();
    }
    m_client.floatingWindowDidResize(*this, width * scale, height * scale);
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
    // The page takes the picture's place under the controls (and its pointer events).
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
    m_hosted = nullptr;
    gtk_overlay_set_child(GTK_OVERLAY(m_overlay), m_handle);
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

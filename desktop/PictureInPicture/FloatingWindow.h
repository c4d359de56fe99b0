// FloatingWindow: the small top-level window that picture-in-picture shows
// its content in, over the app and over other programs.
//
// It opens about 320 points wide at the content's aspect ratio, near the
// bottom-right corner of the monitor's work area, without decorations. On
// X11 it is kept above other windows (_NET_WM_STATE_ABOVE, through the window
// manager when there is one, written on the window when there is none);
// Wayland has no protocol for either the position or staying above, so there
// it simply opens where the compositor puts it. It never takes the keyboard
// focus: it is shown without being activated, asks window managers not to
// focus it (no input hint, no take-focus protocol, a user time of 0) and
// nothing in it can hold the focus, so typing stays where the user typed
// before, and a hosted page never receives keys.
//
// Two controls, back to the app and close, sit either over the picture's
// top-right corner (frames) or, for a hosted page, in a bar under the picture
// (Controls::belowPicture), so that they cover none of the page's own
// controls. Dragging the picture (frames) or the bar's free part (a hosted
// page) moves the window; the grip in the bottom-right corner resizes it with
// the picture's aspect ratio kept. On X11 without a window manager the window
// moves itself under the pointer: GDK's stand-in for a window manager's move
// grabs the pointer, and GTK then counts the end of the press twice (once for
// the broken grab, once for the pointer leaving under it), which it reports
// as broken accounting of the widgets' active state.
//
// The content is either JPEG frames (showFrame: each decoded with
// libjpeg-turbo's scaled decoding straight to about the window's pixel size,
// into a texture; the last frame stays until the next) or a live widget that
// the window hosts for a while (a page's web view).
//
// The window tells its client when it is on screen (mapped), when it is gone
// (unmapped after close()), when its size changes and which control the user
// chose. Closing by the window manager counts as the close control: the
// window stays until the client calls close(). Main thread only.
#pragma once

#include "CoreMedia/CMSampleBuffer.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace Desktop {

class FloatingWindow {
public:
    class Client {
    public:
        virtual ~Client() = default;
        virtual void floatingWindowDidShow(FloatingWindow&) = 0;
        virtual void floatingWindowDidHide(FloatingWindow&) = 0;
        virtual void floatingWindowBackToApp(FloatingWindow&) = 0;
        virtual void floatingWindowClose(FloatingWindow&) = 0;
        // The content's new size in device pixels.
        virtual void floatingWindowDidResize(FloatingWindow&, int pixelWidth, int pixelHeight) { (void)pixelWidth, (void)pixelHeight; }
    };

    static constexpr int defaultWidth = 320;  // points
    static constexpr int minimumWidth = 160;
    static constexpr int margin = 24;         // from the work area's edges

    // Where the window's own controls go.
    enum class Controls { overPicture, belowPicture };

    // `aspect` is the content's width over its height.
    FloatingWindow(Client&, double aspect, Controls = Controls::overPicture);
    ~FloatingWindow();
    FloatingWindow(const FloatingWindow&) = delete;
    FloatingWindow& operator=(const FloatingWindow&) = delete;

    // Opens the window (once); floatingWindowDidShow follows when it is on screen.
    void present();
    // Hides and releases the window; floatingWindowDidHide follows. A hosted
    // widget must have been taken back before.
    void close();
    bool isShown() const { return m_shown; }

    // Sizes the window for another aspect ratio, keeping its width.
    void setAspect(double aspect);
    double aspect() const { return m_aspect; }

    // Shows a JPEG frame; a frame with the same bytes as the one shown keeps
    // the picture as it is. A frame that cannot be decoded leaves the last one.
    void showFrame(const CoreMedia::CMSampleBufferRef&);
    std::uint64_t framesShown() const { return m_framesShown; }
    // When the window was made, and when its first frame (or the hosted
    // widget) was first drawn on screen.
    std::chrono::steady_clock::time_point created() const { return m_created; }
    std::optional<std::chrono::steady_clock::time_point> firstPaint() const { return m_firstPaint; }
    // The window's place on the screen in points (X11; nullopt elsewhere).
    std::optional<std::pair<int, int>> screenPosition() const;

    // Hosts a live widget in place of the frames; takeWidget() removes it
    // again. The caller keeps its own reference to the widget throughout.
    // While it is here the widget cannot take the keyboard focus.
    void hostWidget(GtkWidget*);
    GtkWidget* hostedWidget() const { return m_hosted; }
    void takeWidget();

    GtkWindow* window() const { return m_window; }
    // The size of the picture area in device pixels.
    int pixelWidth() const;
    int pixelHeight() const;
    // Whether the window asked to stay above others (X11 only).
    bool isKeptAbove() const { return m_keptAbove; }
    // The height of the controls' bar under the picture (0 when the controls
    // are over the picture), in points: the window is the picture and the bar.
    int barHeight() const { return m_barHeight; }

    // For tests: the controls, as a user would press them.
    void pressBackToApp();
    void pressClose();
    // Resizes as the grip would, to `width` points at the kept aspect.
    void resizeTo(int width);

private:
    void build(Controls);
    GtkWidget* makeGrip();
    void makeMovable(GtkWidget*);
    void moveBegan();
    void moveFollowsPointer(GtkGestureDrag*, double dx, double dy);
    void refuseFocus();
    void watchPointer();
    std::optional<std::pair<int, int>> pointerAt(std::uint32_t time) const;
    void placeNearBottomRight();
    void rememberBottomRight();
    void keepBottomRight(int width, int height);
    void announceHidden();
    void keepAbove();
    bool decodeShownFrame();
    void watchFirstPaint();
    void mapped();
    void unmapped();
    void layoutChanged(int width, int height);
    void notePaint();
    std::pair<double, double> gripOrigin(GtkGestureDrag*) const;

    Client& m_client;
    double m_aspect;
    GtkWindow* m_window { nullptr };
    GtkWidget* m_overlay { nullptr }; // the picture's area
    GtkWidget* m_picture { nullptr }; // one reference of ours, also while a widget is hosted
    GtkWidget* m_hosted { nullptr };
    bool m_hostedCanFocus { true }; // as the hosted widget had it
    gulong m_layoutHandler { 0 };
    gulong m_paintHandler { 0 };
    CoreMedia::CMSampleBufferRef m_frame;
    int m_decodedWidth { 0 }, m_decodedHeight { 0 };
    bool m_decodedReduced { false }; // at 1/2, 1/4 or 1/8 of the picture's size
    std::uint64_t m_framesShown { 0 };
    std::chrono::steady_clock::time_point m_created { std::chrono::steady_clock::now() };
    std::optional<std::chrono::steady_clock::time_point> m_firstPaint;
    bool m_hasContent { false };
    bool m_presented { false };
    bool m_shown { false };
    bool m_closing { false };
    bool m_keptAbove { false };
    bool m_announceShown { false };
    int m_barHeight { 0 };
    int m_gripStartWidth { 0 };
    // A move under way: where the pointer and the window were when it began
    // (root pixels), or that a window manager moves it.
    enum class Moving { no, byPointer, byWindowManager };
    Moving m_moving { Moving::no };
    GtkGesture* m_moveGesture { nullptr }; // owned by the movable area
    std::uint64_t m_presses { 0 };  // presses anywhere in the window
    // The root positions of the window's latest pointer events (X11).
    struct PointerEvent {
        std::uint32_t time;
        int x, y;
    };
    std::deque<PointerEvent> m_pointerTrail;
    gulong m_pointerHandler { 0 };
    std::uint64_t m_movePress { 0 }; // the one the move's gesture began with
    std::pair<int, int> m_moveStartPointer, m_moveStartWindow;
    std::optional<std::pair<int, int>> m_reportedSize;
    std::pair<double, double> m_gripStartOrigin; // the grip's place in the window when the drag began
    // The size resizeTo asked for, until a layout brings it, and how many
    // times more to ask when a layout brings another.
    std::optional<std::pair<int, int>> m_askedSize;
    int m_askAgain { 0 };
    // Where the window's bottom-right corner is to stay (root points, X11).
    std::optional<std::pair<int, int>> m_bottomRight;
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};

} // namespace Desktop

// HostView: the GTK widget that shows the app's key UIWindow.
//
// The window's view tree is drawn by UIKit's own renderer (renderInContext,
// the one screenshots use) into a TiledBackingStore at the display's scale
// factor. update() runs once per turn of the main loop, before it sleeps: it
// asks ViewTreeDamage what changed and queues a frame only then, so an idle
// window draws nothing; the frame repaints only the changed areas.
//
// Each WKWebView in the visible tree shows its live WebKitWebView as a child
// widget of this one, placed exactly over the web view's frame on every
// update and layout, and hidden (unmapped) while the web view is not in the
// visible tree (a screen pushed over it, another tab selected). A web view
// whose widget another window borrowed (WebViewHosting.h) is left to it.
//
// A live page is a widget of its own, drawn over the window's picture, so
// what the view tree puts above a web view (an alert or sheet presented over
// its screen, with its dimming) would show under the page. Such views are
// drawn a second time, over the page, clipped to the page's frame; while
// they cover it the page takes neither pointer nor keys (they belong to
// what covers it) and the keyboard focus leaves it. The page stays live under
// them: it keeps its state and its video plays on, dimmed, as on the phone.
// (Hiding the page, or showing a still of it, would lose both.)
//
// View transitions (UIView::transition) and navigation pushes and pops are
// shown over their duration by a TransitionAnimator, from the picture the
// backing store held before the change; live web views inside a moving area
// are not drawn until the movement ends.
//
// The widget's size is the UIWindow's size in points: a new size goes to the
// client (the host), which resizes the screen and the windows and lays them
// out before the frame is drawn.
//
// Main thread only.
#pragma once

#include "Host/TiledBackingStore.h"
#include "Host/TransitionAnimator.h"
#include "Host/ViewTreeDamage.h"
#include "UIKit/UIGeometry.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace UIKit {
class UINavigationController;
class UIViewController;
class UIWindow;
}
namespace WebKit {
class WKWebView;
}

namespace Desktop {

class HostView {
public:
    class Client {
    public:
        virtual ~Client() = default;
        // The window to show (the key window), or nullptr.
        virtual std::shared_ptr<UIKit::UIWindow> hostedWindow() = 0;
        // The widget got a new size (in points) or scale: resize and lay out.
        virtual void hostViewDidResize(UIKit::CGSize size, int scale) = 0;
    };

    struct Statistics {
        std::uint64_t frames { 0 };          // snapshots GTK asked for
        std::uint64_t paints { 0 };          // frames that repainted part of the picture
        std::uint64_t paintedPixels { 0 };   // device pixels repainted, all frames
        std::uint64_t lastPaintedPixels { 0 };
        std::vector<UIKit::CGRect> lastDamage; // points, of the last repaint
    };

    explicit HostView(Client&);
    ~HostView();
    HostView(const HostView&) = delete;
    HostView& operator=(const HostView&) = delete;

    GtkWidget* widget() const { return m_widget; }

    // Compares the window's tree with what is drawn and places the web views;
    // queues a frame or a new allocation only when something changed.
    void update();
    const Statistics& statistics() const { return m_statistics; }
    bool isAnimating() const { return m_animator && m_animator->isRunning(); }
    // Pins the time the window's animations step by (tests; see TransitionAnimator::setClock).
    void setAnimationClock(TransitionAnimator::Clock clock)
    {
        if (m_animator)
            m_animator->setClock(std::move(clock));
    }
    // Repaints what update() found changed into the backing store (what a
    // frame does before handing the picture to GTK); for benchmarks.
    void paintPending();

    // Where a web view shows, in widget (window) points, when it is in the
    // visible tree; for the host's services (WebViewHosting).
    struct Placement {
        std::weak_ptr<WebKit::WKWebView> webView;
        UIKit::CGRect frame;
        bool visible { false };
        // When views of the window are above the web view and overlap it:
        // the place, among the window's subviews, of the one that holds the
        // web view (every later one is above it).
        std::optional<std::size_t> coveredAbove;
        // Those views as drawn over the page's frame; made at the next frame
        // after the tree changed.
        GRefPtr<GdkTexture> cover;
    };
    const std::map<GtkWidget*, Placement>& webViewPlacements() const { return m_placements; }
    // A borrowed widget is no longer placed here until it is given back.
    void setWidgetBorrowed(GtkWidget*, bool borrowed);
    bool isBorrowed(GtkWidget*) const;

    // GTK's virtual functions.
    void sizeAllocate(int width, int height);
    void snapshot(GtkSnapshot*);
    void dispose();

private:
    void placeWebViews(const std::shared_ptr<UIKit::UIWindow>&, bool treeChanged);
    // Which pages take the pointer and the keyboard: none that moves or is covered.
    void routeInput();
    GRefPtr<GdkTexture> drawCover(const UIKit::UIWindow&, std::size_t coveredAbove, const UIKit::CGRect& frame) const;
    void noticeTransitions(UIKit::UIView&, const UIKit::CGRect& area);
    void addDamage(const UIKit::CGRect&);
    static void borrowedWidgetFinalized(gpointer self, GObject* widget);

    Client& m_client;
    GtkWidget* m_widget { nullptr };
    ViewTreeDamage m_damage;
    TiledBackingStore m_store;
    std::unique_ptr<TransitionAnimator> m_animator;
    std::uint64_t m_lastTransitionSerial { 0 };
    // What each navigation controller showed at the last walk, by weak
    // reference (a controller's address may be a later one's).
    struct NavigationState {
        std::weak_ptr<UIKit::UINavigationController> navigation;
        std::weak_ptr<UIKit::UIViewController> top;
        std::size_t depth { 0 };
    };
    std::vector<NavigationState> m_navigation;
    cairo_region_t* m_pending { nullptr };
    std::map<GtkWidget*, Placement> m_placements;
    std::vector<GtkWidget*> m_borrowed; // each watched (weak reference) until given back or finalized
    int m_width { 0 }, m_height { 0 }, m_scale { 0 };
    Statistics m_statistics;
};

} // namespace Desktop

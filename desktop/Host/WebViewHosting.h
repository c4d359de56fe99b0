// WebViewHosting: how the desktop's other windows (the floating PiP window)
// find a web view's live widget in the app window, borrow it and give it back.
//
// In the app window each WKWebView shows its WebKitWebView as a child widget
// of the HostView, placed over the web view's frame on every update. To move
// page video into another window without a reload:
//
//   GtkWidget* page = Desktop::WebViewHosting::borrow(*webView); // unparented, still alive
//   gtk_window_set_child(pipWindow, page);                        // plays on
//   ...
//   gtk_window_set_child(pipWindow, nullptr);                     // unparent it first
//   Desktop::WebViewHosting::giveBack(*webView);                  // placed again at the next update
//
// While borrowed, the host neither places nor hides the widget. The widget
// belongs to the web view's page (WebKitGTKEngine): it lives as long as the
// WKWebView does, so a borrower holds the WKWebView (weakly, and checks it)
// rather than the widget. Without a desktop window (headless, tests) every
// call answers nothing and changes nothing. Main thread only.
#pragma once

#include "UIKit/UIGeometry.h"

#include <optional>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace WebKit {
class WKWebView;
}

namespace Desktop::WebViewHosting {

// The WebKitWebView that shows `webView` (on the WebKitGTK engine), or nullptr.
GtkWidget* widgetOf(WebKit::WKWebView&);

struct Placement {
    UIKit::CGRect frame;   // in the app window, in points
    bool visible { false }; // in the visible tree of the key window
    bool borrowed { false };
};
// Where the web view shows in the app window now; nullopt without a window.
std::optional<Placement> placementOf(WebKit::WKWebView&);

// Takes the widget out of the app window (nullptr without one or when the
// web view is not on the WebKitGTK engine). Borrowing twice answers the same widget.
GtkWidget* borrow(WebKit::WKWebView&);
// Lets the app window place the widget again; the borrower has unparented it.
void giveBack(WebKit::WKWebView&);

// The app's main window, for transient parents and positioning; nullptr without one.
GtkWindow* appWindow();

} // namespace Desktop::WebViewHosting

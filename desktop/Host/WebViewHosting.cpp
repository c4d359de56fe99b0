/*
 * Looks up a web view's WebKitWebView widget through the current DesktopHost and keeps the host
 * view's borrow mark for it. placementOf reads that mark and the host view's placement table;
 * borrow and giveBack set and clear the mark, and giveBack then runs an update. Every call returns
 * nothing and changes nothing without a current host or a widget.
 */
#include "Host/WebViewHosting.h"

#include "Host/DesktopHost.h"
#include "WebKit/WKWebView.h"
#include "WebKitGTK/WebKitGTKEngine.h"

namespace Desktop::WebViewHosting {

GtkWidget* widgetOf(WebKit::WKWebView& webView)
{
    if (!DesktopHost::current())
        return nullptr;
    return WebKitGTKEngine::widget(webView.enginePage());
}

std::optional<Placement> placementOf(WebKit::WKWebView& webView)
{
    auto* host = DesktopHost::current();
    GtkWidget* widget = widgetOf(webView);
    if (!host || !widget)
        return std::nullopt;
    if (host->hostView().isBorrowed(widget))
        return Placement { webView.convertRectTo(webView.bounds(), nullptr), false, true };
    const auto& placements = host->hostView().webViewPlacements();
    auto found = placements.find(widget);
    if (found == placements.end())
        return Placement { webView.convertRectTo(webView.bounds(), nullptr), false, false };
    return Placement { found->second.frame, found->second.visible, false };
}

GtkWidget* borrow(WebKit::WKWebView& webView)
{
    auto* host = DesktopHost::current();
    GtkWidget* widget = widgetOf(webView);
    if (!host || !widget)
        return nullptr;
    host->hostView().setWidgetBorrowed(widget, true);
    return widget;
}

void giveBack(WebKit::WKWebView& webView)
{
    auto* host = DesktopHost::current();
    GtkWidget* widget = widgetOf(webView);
    if (!host || !widget)
        return;
    host->hostView().setWidgetBorrowed(widget, false);
    // Updates at once so the host places the widget again, instead of waiting for the next update.
    host->hostView().update();
}

GtkWindow* appWindow()
{
    auto* host = DesktopHost::current();
    return host ? host->window() : nullptr;
}

} // namespace Desktop::WebViewHosting

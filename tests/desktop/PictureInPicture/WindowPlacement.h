// Lends a web view out of a plain GTK window of its own (tests and
// benchmarks), as the desktop host lends it out of the app window.
#pragma once

#include "PictureInPicture/PageVideoPresenter.h"
#include "WebKit/WKWebView.h"
#include "WebKitGTK/WebKitGTKEngine.h"

#include <gtk/gtk.h>

namespace QuillTesting {

class WindowPlacement final : public Desktop::PageVideoPresenter::WebViewPlacement {
public:
    GtkWidget* borrow(WebKit::WKWebView& webView) override
    {
        GtkWidget* widget = Desktop::WebKitGTKEngine::widget(webView.enginePage());
        home = GTK_WINDOW(gtk_widget_get_root(widget));
        gtk_window_set_child(home, nullptr);
        return widget;
    }
    void giveBack(WebKit::WKWebView& webView) override
    {
        gtk_window_set_child(home, Desktop::WebKitGTKEngine::widget(webView.enginePage()));
        ++givenBack;
    }
    void showApp() override { ++appShown; }

    GtkWindow* home { nullptr };
    int givenBack { 0 };
    int appShown { 0 };
};

} // namespace QuillTesting

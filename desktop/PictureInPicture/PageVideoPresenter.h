// PageVideoPresenter: page video in the floating picture-in-picture window.
//
// WKWebView hands it the requests it honours (webkitSetPresentationMode
// "picture-in-picture" from the app's own script, or from the page's own
// script while it handles the user's click). The presenter shows that video
// alone over the whole web view (WebKitGTKEngine::showVideoAlone) and moves
// the page's live web view into a FloatingWindow at the video's aspect
// ratio. Nothing reloads: playback, the page's scripts and its state go on.
// Where the web view was, the app window shows its plain background.
//
// The window's close control (or a request for another web view, the web
// view going away, or the page starting to load another page) shows the page
// around the video again and moves the web view back, before anything of a
// next page shows; its back to the app control does the same and brings the
// app window forward. The window's controls sit in a bar under the video, so
// that the page's own media controls stay free; the window never takes the
// keyboard focus, so the page gets no keys while it is there. A second
// request for the web view already in the window changes nothing. Each
// request learns (its completion) whether the window came up for it: the
// page's promise waits for that.
//
// Where the widget comes from is a port (WebViewPlacement): the desktop host
// lends the web view out of its window (WebViewHosting); tests lend it out of
// a window of their own. Main thread only.
#pragma once

#include "PictureInPicture/FloatingWindow.h"
#include "WebKit/PictureInPicturePresenter.h"

#include <functional>
#include <memory>
#include <vector>

namespace WebKit {
class WKWebView;
}

namespace Desktop {

class PageVideoPresenter final : public WebKit::PictureInPicturePresenter, private FloatingWindow::Client,
                                 public std::enable_shared_from_this<PageVideoPresenter> {
public:
    class WebViewPlacement {
    public:
        virtual ~WebViewPlacement() = default;
        // Takes the web view's live widget out of where it shows (unparented,
        // still owned by the web view); nullptr when it cannot.
        virtual GtkWidget* borrow(WebKit::WKWebView&) = 0;
        // The widget is unparented again: show it where it was.
        virtual void giveBack(WebKit::WKWebView&) = 0;
        // "Back to the app": bring the app's window forward.
        virtual void showApp() { }
    };

    static std::shared_ptr<PageVideoPresenter> create(std::shared_ptr<WebViewPlacement>);
    ~PageVideoPresenter() override;

    void presentPictureInPicture(const WebKit::PictureInPictureRequest&) override;
    // Ends picture-in-picture as the close control does.
    void stop();

    // The window while page video is in picture-in-picture, and its web view.
    FloatingWindow* window() const { return m_window.get(); }
    std::shared_ptr<WebKit::WKWebView> webView() const { return m_webView.lock(); }

private:
    explicit PageVideoPresenter(std::shared_ptr<WebViewPlacement>);
    void videoIsAlone(std::weak_ptr<WebKit::WKWebView>, int videoWidth, int videoHeight);
    void moveBack();
    // Tells the callers waiting for the window whether it came up.
    void answerWaiting(bool started);

    void floatingWindowDidShow(FloatingWindow&) override { }
    void floatingWindowDidHide(FloatingWindow&) override;
    void floatingWindowBackToApp(FloatingWindow&) override;
    void floatingWindowClose(FloatingWindow&) override { stop(); }

    std::shared_ptr<WebViewPlacement> m_placement;
    std::weak_ptr<WebKit::WKWebView> m_webView;
    GtkWidget* m_widget { nullptr }; // the web view's, while it is in the window
    gulong m_navigationHandler { 0 }; // on m_widget: a main-frame load ends picture-in-picture
    bool m_requested { false };      // showVideoAlone asked, the window not yet open
    std::vector<std::function<void(bool)>> m_waiting; // completions of the requests on their way
    std::unique_ptr<FloatingWindow> m_window;
    std::uint64_t m_generation { 0 };
};

} // namespace Desktop

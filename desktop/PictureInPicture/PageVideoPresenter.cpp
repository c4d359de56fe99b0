#include "PictureInPicture/PageVideoPresenter.h"

#include "Foundation/DispatchQueue.h"
#include "WebKit/WKWebView.h"
#include "WebKitGTK/WebKitGTKEngine.h"

#include <webkit/webkit.h>

namespace Desktop {

std::shared_ptr<PageVideoPresenter> PageVideoPresenter::create(std::shared_ptr<WebViewPlacement> placement)
{
    return std::shared_ptr<PageVideoPresenter>(new PageVideoPresenter(std::move(placement)));
}

PageVideoPresenter::PageVideoPresenter(std::shared_ptr<WebViewPlacement> placement)
    : m_placement(std::move(placement))
{
}

PageVideoPresenter::~PageVideoPresenter()
{
    moveBack();
    disconnect();
}

void PageVideoPresenter::presentPictureInPicture(const WebKit::PictureInPictureRequest& request)
{
    auto webView = request.webView.lock();
    if (!webView)
        return;
    if (m_webView.lock() == webView && (m_window || m_enterHandler))
        return; // already on its way, or there
    stop(); // another page's video leaves the window first

    GtkWidget* widget = WebKitGTKEngine::widget(webView->enginePage());
    // The page's video fills the web view; the app window itself stays as it is.
    // (Leaving needs no answer: the app window was never made fullscreen.)
    auto stayInPlace = +[](WebKitWebView*, gpointer) -> gboolean { return TRUE; };
    m_enterHandler = g_signal_connect(widget, "enter-fullscreen", G_CALLBACK(stayInPlace), nullptr);
    m_webView = webView;

    std::weak_ptr<PageVideoPresenter> weakSelf = weak_from_this();
    std::weak_ptr<WebKit::WKWebView> weakWebView = webView;
    auto generation = ++m_generation;
    WebKitGTKEngine::requestPresentationFullscreen(webView->enginePage(), [weakSelf, weakWebView, generation](std::optional<std::pair<int, int>> videoSize) {
        auto self = weakSelf.lock();
        if (!self || self->m_generation != generation)
            return;
        if (!videoSize || weakWebView.expired()) {
            self->disconnect(); // no such video any more, or the page refused
            return;
        }
        self->videoIsFullscreen(weakWebView, videoSize->first, videoSize->second);
    });
}

void PageVideoPresenter::videoIsFullscreen(std::weak_ptr<WebKit::WKWebView> weakWebView, int videoWidth, int videoHeight)
{
    auto webView = weakWebView.lock();
    if (!webView)
        return;
    GtkWidget* widget = m_placement->borrow(*webView);
    if (!widget) {
        WebKitGTKEngine::exitFullscreen(webView->enginePage());
        disconnect();
        return;
    }
    m_widget = widget;
    double aspect = videoWidth > 0 && videoHeight > 0 ? double(videoWidth) / double(videoHeight) : 16.0 / 9.0;
    FloatingWindow::Client& client = *this;
    m_window = std::make_unique<FloatingWindow>(client, aspect);
    m_window->hostWidget(widget);
    m_window->present();
}

void PageVideoPresenter::stop()
{
    ++m_generation;
    moveBack();
    disconnect();
    if (m_window)
        m_window->close();
}

void PageVideoPresenter::moveBack()
{
    auto webView = m_webView.lock();
    if (m_window && m_widget) {
        m_window->takeWidget();
        m_widget = nullptr;
        if (webView)
            m_placement->giveBack(*webView);
    }
    if (webView)
        WebKitGTKEngine::exitFullscreen(webView->enginePage());
}

void PageVideoPresenter::disconnect()
{
    if (auto webView = m_webView.lock(); webView && m_enterHandler)
        g_signal_handler_disconnect(WebKitGTKEngine::widget(webView->enginePage()), m_enterHandler);
    m_enterHandler = 0;
}

void PageVideoPresenter::floatingWindowDidHide(FloatingWindow& window)
{
    if (m_window.get() != &window)
        return;
    // Released on the next turn: the window's own signal is still running.
    std::shared_ptr<FloatingWindow> closing(std::move(m_window));
    Foundation::DispatchQueue::main().async([closing] { });
    m_webView.reset();
}

void PageVideoPresenter::floatingWindowBackToApp(FloatingWindow&)
{
    stop();
    m_placement->showApp();
}

} // namespace Desktop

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
}

void PageVideoPresenter::presentPictureInPicture(const WebKit::PictureInPictureRequest& request)
{
    auto webView = request.webView.lock();
    if (!webView) {
        if (request.completion)
            request.completion(false);
        return;
    }
    if (m_webView.lock() == webView && (m_window || m_requested)) {
        // Already there, or on its way: the caller learns when it is.
        if (m_window && request.completion)
            request.completion(true);
        else if (request.completion)
            m_waiting.push_back(request.completion);
        return;
    }
    stop(); // another page's video leaves the window first

    m_webView = webView;
    m_requested = true;
    if (request.completion)
        m_waiting.push_back(request.completion);
    std::weak_ptr<PageVideoPresenter> weakSelf = weak_from_this();
    std::weak_ptr<WebKit::WKWebView> weakWebView = webView;
    auto generation = ++m_generation;
    WebKitGTKEngine::showVideoAlone(webView->enginePage(), request.videoID, [weakSelf, weakWebView, generation](std::optional<std::pair<int, int>> videoSize) {
        auto self = weakSelf.lock();
        if (!self || self->m_generation != generation)
            return;
        self->m_requested = false;
        if (!videoSize || weakWebView.expired()) {
            self->answerWaiting(false); // no such video any more
            return;
        }
        self->videoIsAlone(weakWebView, videoSize->first, videoSize->second);
    });
}

void PageVideoPresenter::answerWaiting(bool started)
{
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto& completion : waiting)
        completion(started);
}

void PageVideoPresenter::videoIsAlone(std::weak_ptr<WebKit::WKWebView> weakWebView, int videoWidth, int videoHeight)
{
    auto webView = weakWebView.lock();
    if (!webView)
        return;
    GtkWidget* widget = m_placement->borrow(*webView);
    if (!widget) {
        WebKitGTKEngine::showPageAround(webView->enginePage());
        answerWaiting(false);
        return;
    }
    m_widget = widget;
    // A page that navigates away while it is in the window leaves it before
    // the next page loads: the window shows no address, and a page of
    // another site must not show where the user cannot tell which it is.
    m_navigationHandler = g_signal_connect(widget, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        if (event == WEBKIT_LOAD_STARTED)
            static_cast<PageVideoPresenter*>(self)->stop();
    }), this);
    double aspect = videoWidth > 0 && videoHeight > 0 ? double(videoWidth) / double(videoHeight) : 16.0 / 9.0;
    FloatingWindow::Client& client = *this;
    // The window's controls go under the picture: over it they would cover
    // the page's own.
    m_window = std::make_unique<FloatingWindow>(client, aspect, FloatingWindow::Controls::belowPicture);
    m_window->hostWidget(widget);
    m_window->present();
    answerWaiting(true);
}

void PageVideoPresenter::stop()
{
    ++m_generation;
    m_requested = false;
    answerWaiting(false);
    moveBack();
    if (m_window)
        m_window->close();
}

void PageVideoPresenter::moveBack()
{
    auto webView = m_webView.lock();
    if (m_widget && m_navigationHandler) {
        g_signal_handler_disconnect(m_widget, m_navigationHandler);
        m_navigationHandler = 0;
    }
    if (m_window && m_widget) {
        m_window->takeWidget();
        m_widget = nullptr;
        if (webView)
            m_placement->giveBack(*webView);
    }
    if (webView)
        WebKitGTKEngine::showPageAround(webView->enginePage());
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

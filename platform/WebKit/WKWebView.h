// WKWebView: a view that shows web pages, on the engine that
// WebEngine::shared() gives when the view is made (WebKitGTK in the desktop
// host, the scripted engine in unit tests).
//
// What it adds to the engine:
//  - `url` and `title`, observable by key-value observation; they change as
//    the engine reports (a load's first address, redirects, link taps, back
//    and forward), on the main thread;
//  - the request's time-out: a load that has not received its response
//    (committed) within URLRequest.timeoutInterval is stopped and fails with
//    NSURLErrorTimedOut, since the engine has no per-request time-out;
//  - picture-in-picture for page video: a page's
//    webkitSetPresentationMode("picture-in-picture") or
//    requestPictureInPicture() goes to the PictureInPicturePresenter only
//    while the page handles a user action (one of the app's own
//    evaluateJavaScript calls counts as one, and so does the user's click on
//    the page's own button), only when the configuration allows
//    picture-in-picture, and only for a video of the top-level document (the
//    floating window shows the page's top document; a frame's video cannot
//    be shown there alone). A page that asks by itself (a timer, on load)
//    gets nothing. The caller's promise learns the outcome: resolved once
//    the window is up, rejected with NotAllowedError without a user action,
//    with another error when picture-in-picture cannot start;
//  - a crashed web content process: the view stays usable and blank;
//    evaluations that were running fail, `url` changes to none (the engine
//    no longer shows that address), and reload() or the next load starts a
//    fresh process that loads the page again.
//
// The background colour is handed to the engine as well (the page's own
// background shows it until the page paints). Main thread only.
#pragma once

#include "Foundation/KeyValueObservation.h"
#include "Foundation/URL.h"
#include "Foundation/URLRequest.h"
#include "UIKit/UIView.h"
#include "WebKit/WKContentWorld.h"
#include "WebKit/WKWebViewConfiguration.h"
#include "WebKit/WebEngine.h"

#include <functional>
#include <memory>
#include <optional>

namespace WebKit {

class WKWebView : public UIKit::UIView {
public:
    using URLChangeHandler = std::function<void(WKWebView&, const Foundation::KeyValueObservedChange<std::optional<Foundation::URL>>&)>;
    using TitleChangeHandler = std::function<void(WKWebView&, const Foundation::KeyValueObservedChange<std::optional<std::string>>&)>;

    static std::shared_ptr<WKWebView> create(UIKit::CGRect frame = UIKit::CGRect::zero(),
        std::shared_ptr<WKWebViewConfiguration> configuration = nullptr);
    ~WKWebView() override;

    const std::shared_ptr<WKWebViewConfiguration>& configuration() const { return m_configuration; }

    void load(const Foundation::URLRequest&);
    void loadHTMLString(const std::string& html, const std::optional<Foundation::URL>& baseURL);
    void stopLoading();
    void goBack();
    void goForward();
    void reload();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;

    // evaluateJavaScript(_:completionHandler:), in the page world. The
    // completion (optional) runs once on the main thread, later, with the
    // script's value (none for undefined) or an error.
    void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion = {});
    // evaluateJavaScript(_:in:in:completionHandler:) in the top frame: the
    // same, in the given world.
    void evaluateJavaScript(const std::string& script, const WKContentWorld& contentWorld, JavaScriptCompletion completion = {});

    std::optional<Foundation::URL> url() const { return m_url.get(); }
    std::optional<std::string> title() const { return m_title.get(); }
    // observe(\.url, options:) and observe(\.title, options:); the handler
    // stops when the token ends.
    std::shared_ptr<Foundation::NSKeyValueObservation> observeURL(unsigned options, URLChangeHandler);
    std::shared_ptr<Foundation::NSKeyValueObservation> observeTitle(unsigned options, TitleChangeHandler);

    // Hides UIView's setter so the engine gets the colour too.
    void setBackgroundColor(std::optional<UIKit::UIColor>);

    // The error of the last load that failed (also time-outs), until the next load starts.
    const std::optional<Foundation::Error>& lastLoadError() const { return m_lastLoadError; }
    // How many of the app's evaluations are running now.
    int runningEvaluationCount() const { return m_runningEvaluations; }

    // The engine's page behind this view (hosts and tests).
    WebEnginePage& enginePage() { return *m_page; }

    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    WKWebView(UIKit::CGRect frame, std::shared_ptr<WKWebViewConfiguration>);

private:
    class PageClient;
    friend class PageClient;
    friend class WKUserContentController;

    std::shared_ptr<WKWebView> sharedWebView() { return std::static_pointer_cast<WKWebView>(shared_from_this()); }
    void applySettings();
    void startTimeout(Foundation::TimeInterval);
    void cancelTimeout();
    void timeoutFired(std::uint64_t loadID);

    // Engine reports.
    void engineURLDidChange(std::optional<std::string>);
    void engineTitleDidChange(std::optional<std::string>);
    void engineLoadDidChange(WebEngineLoadEvent);
    void engineLoadDidFail(const std::string& url, const Foundation::Error&);
    void engineDidReceiveScriptMessage(const std::string& name, WebEngineWorld, const Foundation::Value& body);
    void engineDidRequestPresentation(const WebEnginePresentationRequest&);
    void engineContentProcessDidTerminate();

    std::shared_ptr<WKWebViewConfiguration> m_configuration;
    std::shared_ptr<PageClient> m_client;
    std::unique_ptr<WebEnginePage> m_page; // after m_client: destroyed first
    Foundation::ObservableProperty<std::optional<Foundation::URL>> m_url { std::nullopt };
    Foundation::ObservableProperty<std::optional<std::string>> m_title { std::nullopt };
    std::optional<Foundation::Error> m_lastLoadError;
    std::optional<std::uint64_t> m_timeoutEntry;
    std::uint64_t m_loadID { 0 };
    bool m_loadCommitted { true };
    bool m_loadStarted { true };
    bool m_stopWhenStarted { false };
    int m_runningEvaluations { 0 };
};

} // namespace WebKit

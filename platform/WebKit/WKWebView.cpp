/*
 * Implements the web view over one engine page. Public calls check the main thread, push the
 * configuration's media settings and the colour, then forward to the page. The engine's reports
 * come back through PageClient into the engine* methods, which update the observable url and
 * title, track each load's stage for its time-out, keep the last error, hand script messages to
 * the user content controller and gate picture-in-picture requests. create registers the view with
 * its controller only once a shared pointer owns it, and the destructor unregisters it. Timer and
 * observer callbacks hold the view weakly and do nothing once it is gone.
 */
#include "WebKit/WKWebView.h"

#include "Foundation/Check.h"
#include "Foundation/Console.h"
#include "Foundation/RunLoop.h"
#include "UIKit/ClassRegistry.h"
#include "WebKit/PictureInPicturePresenter.h"
#include "WebKit/WKScriptMessage.h"

#include <utility>

namespace WebKit {

namespace {

void checkMainThread()
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "WKWebView used off the main thread");
}

// The three reload policies all become reloadIgnoringLocalCacheData; UseProtocolCachePolicy breaks
// out to the default return, which also covers any value the switch does not name.
WebEngineCachePolicy enginePolicy(Foundation::URLRequestCachePolicy policy)
{
    switch (policy) {
    case Foundation::URLRequestCachePolicy::ReloadIgnoringLocalCacheData:
    case Foundation::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData:
    case Foundation::URLRequestCachePolicy::ReloadRevalidatingCacheData:
        return WebEngineCachePolicy::reloadIgnoringLocalCacheData;
    case Foundation::URLRequestCachePolicy::ReturnCacheDataElseLoad:
        return WebEngineCachePolicy::returnCacheDataElseLoad;
    case Foundation::URLRequestCachePolicy::ReturnCacheDataDontLoad:
        return WebEngineCachePolicy::returnCacheDataDontLoad;
    case Foundation::URLRequestCachePolicy::UseProtocolCachePolicy:
        break;
    }
    return WebEngineCachePolicy::useProtocolCachePolicy;
}

WKAudiovisualMediaTypes mediaTypesFromNib(const UIKit::NibValue& value)
{
    // Index 3 ("all") and any result other than 0, 1 or 2 become all.
    switch (value.toChoice({ "none", "audio", "video", "all" })) {
    case 0:
        return WKAudiovisualMediaTypes::none;
    case 1:
        return WKAudiovisualMediaTypes::audio;
    case 2:
        return WKAudiovisualMediaTypes::video;
    default:
        return WKAudiovisualMediaTypes::all;
    }
}

// Nibs make web views with a fresh configuration and set its media settings
// through these properties.
const UIKit::ClassRegistration<WKWebView, UIKit::UIView> s_registration("WKWebView", [](auto& c) {
    c.factory([] { return WKWebView::create(); })
        .property("allowsInlineMediaPlayback", [](WKWebView& view, const UIKit::NibValue& value) {
            view.configuration()->setAllowsInlineMediaPlayback(value.toBool());
        })
        .property("allowsPictureInPictureMediaPlayback", [](WKWebView& view, const UIKit::NibValue& value) {
            view.configuration()->setAllowsPictureInPictureMediaPlayback(value.toBool());
        })
        .property("mediaTypesRequiringUserActionForPlayback", [](WKWebView& view, const UIKit::NibValue& value) {
            view.configuration()->setMediaTypesRequiringUserActionForPlayback(mediaTypesFromNib(value));
        });
});

} // namespace

// Forwards every engine report to the view's engine* methods. It holds a plain reference, and the
// view owns it through m_client, while createPage receives it only as a weak pointer.
class WKWebView::PageClient final : public WebEnginePageClient {
public:
    explicit PageClient(WKWebView& view) : m_view(view) { }
    void pageURLDidChange(std::optional<std::string> url) override { m_view.engineURLDidChange(std::move(url)); }
    void pageTitleDidChange(std::optional<std::string> title) override { m_view.engineTitleDidChange(std::move(title)); }
    void pageLoadDidChange(WebEngineLoadEvent event) override { m_view.engineLoadDidChange(event); }
    void pageLoadDidFail(const std::string& url, const Foundation::Error& error) override { m_view.engineLoadDidFail(url, error); }
    void pageDidReceiveScriptMessage(const std::string& name, WebEngineWorld world, const Foundation::Value& body) override
    {
        m_view.engineDidReceiveScriptMessage(name, world, body);
    }
    void pageDidRequestPresentation(const WebEnginePresentationRequest& request) override { m_view.engineDidRequestPresentation(request); }
    void pageContentProcessDidTerminate() override { m_view.engineContentProcessDidTerminate(); }

private:
    WKWebView& m_view;
};

std::shared_ptr<WKWebView> WKWebView::create(UIKit::CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration)
{
    checkMainThread();
    if (!configuration)
        configuration = WKWebViewConfiguration::create();
    std::shared_ptr<WKWebView> view(new WKWebView(frame, std::move(configuration)));
    // attach keeps a weak pointer to the view, which the constructor cannot make because no shared
    // pointer owns the object yet; the user scripts and handlers already on the controller reach
    // the new page here.
    view->m_configuration->userContentController()->attach(view);
    return view;
}

WKWebView::WKWebView(UIKit::CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration)
    : UIView(frame)
    , m_configuration(std::move(configuration))
    , m_client(std::make_shared<PageClient>(*this))
    , m_page(WebEngine::shared().createPage(std::static_pointer_cast<WebEnginePageClient>(m_client)))
{
    // m_page is built after m_client by member order, so the client exists when the engine
    // receives it; a null page stops the program.
    QS_CHECK(m_page != nullptr, "WKWebView: the web engine made no page");
}

WKWebView::~WKWebView()
{
    // Removes any pending time-out from the main run loop before the view goes.
    cancelTimeout();
    // The controller can be replaced through setUserContentController, including with null, so it
    // is checked before detach.
    if (m_configuration && m_configuration->userContentController())
        m_configuration->userContentController()->detach(this);
}

void WKWebView::load(const Foundation::URLRequest& request)
{
    checkMainThread();
    WebEngineLoadRequest engineRequest;
    engineRequest.url = request.url.absoluteString();
    engineRequest.cachePolicy = enginePolicy(request.cachePolicy);
    for (const auto& [name, value] : request.allHTTPHeaderFields.all())
        engineRequest.headers.emplace_back(name, value);
    // Cleared before each load so that lastLoadError describes only this load.
    m_lastLoadError.reset();
    applySettings();
    m_page->load(engineRequest);
    // Started after the page call; it bumps the load ID and resets the stage flags, so a timer of
    // an earlier load cannot act on this one.
    startTimeout(request.timeoutInterval);
}

void WKWebView::loadHTMLString(const std::string& html, const std::optional<Foundation::URL>& baseURL)
{
    checkMainThread();
    m_lastLoadError.reset();
    applySettings();
    // Without a base address, the markup loads as about:blank.
    m_page->loadHTML(html, baseURL ? baseURL->absoluteString() : std::string("about:blank"));
    // Markup loads get no time-out, and a pending one from an earlier request is cancelled so it
    // cannot stop this load.
    cancelTimeout();
}

void WKWebView::stopLoading()
{
    checkMainThread();
    cancelTimeout();
    m_page->stopLoading();
}

void WKWebView::goBack()
{
    checkMainThread();
    if (m_page->canGoBack())
        m_page->goBack();
}

void WKWebView::goForward()
{
    checkMainThread();
    if (m_page->canGoForward())
        m_page->goForward();
}

void WKWebView::reload()
{
    checkMainThread();
    // reload re-applies the settings but starts no time-out and keeps lastLoadError.
    applySettings();
    m_page->reload();
}

bool WKWebView::canGoBack() const { return m_page->canGoBack(); }
bool WKWebView::canGoForward() const { return m_page->canGoForward(); }
bool WKWebView::isLoading() const { return m_page->isLoading(); }

void WKWebView::evaluateJavaScript(const std::string& script, JavaScriptCompletion completion)
{
    evaluateJavaScript(script, WKContentWorld::page(), std::move(completion));
}

void WKWebView::evaluateJavaScript(const std::string& script, const WKContentWorld& contentWorld, JavaScriptCompletion completion)
{
    checkMainThread();
    // The count goes up before the call and down in the completion, but the decrease happens only
    // while the view still exists; the completion itself runs even after the view is gone. For
    // example, two calls give runningEvaluationCount 2 until both complete.
    ++m_runningEvaluations;
    std::weak_ptr<WKWebView> weakSelf = sharedWebView();
    m_page->evaluateJavaScript(script, contentWorld.engineWorld(), [weakSelf, completion = std::move(completion)](std::optional<Foundation::Value> result, std::optional<Foundation::Error> error) {
        if (auto self = weakSelf.lock())
            --self->m_runningEvaluations;
        if (completion)
            completion(std::move(result), std::move(error));
    });
}

std::shared_ptr<Foundation::NSKeyValueObservation> WKWebView::observeURL(unsigned options, URLChangeHandler handler)
{
    checkMainThread();
    std::weak_ptr<WKWebView> weakSelf = sharedWebView();
    // The handler runs only while the view exists, and it receives the view as a reference.
    return m_url.observe(options, [weakSelf, handler = std::move(handler)](const auto& change) {
        if (auto self = weakSelf.lock())
            handler(*self, change);
    });
}

std::shared_ptr<Foundation::NSKeyValueObservation> WKWebView::observeTitle(unsigned options, TitleChangeHandler handler)
{
    checkMainThread();
    std::weak_ptr<WKWebView> weakSelf = sharedWebView();
    return m_title.observe(options, [weakSelf, handler = std::move(handler)](const auto& change) {
        if (auto self = weakSelf.lock())
            handler(*self, change);
    });
}

void WKWebView::setBackgroundColor(std::optional<UIKit::UIColor> color)
{
    checkMainThread();
    UIView::setBackgroundColor(color);
    // A null colour leaves the view without one but gives the engine white, the same default that
    // applySettings uses.
    m_page->setBackgroundColor(color.value_or(UIKit::UIColor::white()));
}

void WKWebView::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIView::automationProperties(into);
    // The url and title keys are left out when there is no value; loading is always present.
    if (auto address = url())
        into["url"] = address->absoluteString();
    if (auto text = title())
        into["title"] = *text;
    into["loading"] = isLoading();
}

// The configuration and the colour may have changed since the view was made
// (a nib sets them after making it); the engine gets them before each load.
void WKWebView::applySettings()
{
    m_page->applyMediaSettings(m_configuration->mediaSettings());
    m_page->setBackgroundColor(backgroundColor().value_or(UIKit::UIColor::white()));
}

void WKWebView::startTimeout(Foundation::TimeInterval seconds)
{
    cancelTimeout();
    // Each load gets a new ID and clean stage flags, even when no timer is scheduled.
    std::uint64_t loadID = ++m_loadID;
    m_loadCommitted = false;
    m_loadStarted = false;
    m_stopWhenStarted = false;
    // Written as !(seconds > 0) so that zero, negative and NaN intervals all mean no time-out.
    if (!(seconds > 0))
        return;
    std::weak_ptr<WKWebView> weakSelf = sharedWebView();
    auto& loop = Foundation::RunLoop::main();
    // The callback carries the load's ID. A timer scheduled for load 3 that fires after load 4 has
    // started finds m_loadID at 4 and does nothing.
    m_timeoutEntry = loop.schedule(loop.now() + Foundation::Seconds(seconds), [weakSelf, loadID] {
        if (auto self = weakSelf.lock())
            self->timeoutFired(loadID);
    });
}

void WKWebView::cancelTimeout()
{
    if (m_timeoutEntry)
        Foundation::RunLoop::main().cancel(*m_timeoutEntry);
    m_timeoutEntry.reset();
}

void WKWebView::timeoutFired(std::uint64_t loadID)
{
    m_timeoutEntry.reset();
    // Nothing happens for a stale timer or once the response is committed.
    if (loadID != m_loadID || m_loadCommitted)
        return;
    // An engine may drop a stop that comes before it has started the load
    // (WebKitGTK does while it launches its web process); stop it then.
    if (m_loadStarted)
        m_page->stopLoading();
    else
        m_stopWhenStarted = true;
    // Recorded here so that engineLoadDidFail, which the engine calls later for the cancellation,
    // keeps this error instead of the engine's.
    m_lastLoadError = Foundation::Error::make("NSURLErrorDomain", -1001, "The request timed out.");
}

void WKWebView::engineURLDidChange(std::optional<std::string> text)
{
    std::optional<Foundation::URL> address;
    if (text)
        address = Foundation::URL::withString(*text);
    m_url.set(std::move(address));
}

void WKWebView::engineTitleDidChange(std::optional<std::string> text)
{
    m_title.set(std::move(text));
}

void WKWebView::engineLoadDidChange(WebEngineLoadEvent event)
{
    if (event == WebEngineLoadEvent::started) {
        m_loadStarted = true;
        // exchange clears the pending stop as it reads it, so the stop is sent only once; the
        // event then goes no further.
        if (std::exchange(m_stopWhenStarted, false)) {
            m_page->stopLoading();
            return;
        }
    }
    if (event == WebEngineLoadEvent::committed) {
        // A committed load is past its time-out: the flag makes a late firing return early, and
        // the timer is cancelled.
        m_loadCommitted = true;
        cancelTimeout();
    }
}

void WKWebView::engineLoadDidFail(const std::string&, const Foundation::Error& error)
{
    // A time-out already recorded its own error; the engine then reports the cancellation.
    if (!m_lastLoadError)
        m_lastLoadError = error;
    // Any reported failure ends the time-out as well.
    cancelTimeout();
}

void WKWebView::engineDidReceiveScriptMessage(const std::string& name, WebEngineWorld world, const Foundation::Value& body)
{
    auto controller = m_configuration->userContentController();
    // The engine's client world maps to the default client world and any other to the page world;
    // the message carries this view.
    auto contentWorld = world == WebEngineWorld::client ? WKContentWorld::defaultClient() : WKContentWorld::page();
    controller->deliver(WKScriptMessage::create(name, body, sharedWebView(), contentWorld));
}

void WKWebView::engineDidRequestPresentation(const WebEnginePresentationRequest& request)
{
    // Only picture-in-picture requests are handled; other modes return without calling reply.
    if (request.mode != "picture-in-picture")
        return;
    auto reply = request.reply;
    // answer copies the reply and tolerates an empty one, so every branch below can call it the
    // same way.
    auto answer = [reply](WebEnginePresentationOutcome outcome) {
        if (reply)
            reply(outcome);
    };
    // The app's own script counts as a user action, and so does the page's
    // own handler of the user's click (its own PiP button), as in other
    // browsers; a page asking by itself (a timer, on load) gets nothing.
    if (!request.hadUserActivation) {
        answer(WebEnginePresentationOutcome::notAllowed);
        return;
    }
    // This is checked after user activation, so a request without activation while
    // picture-in-picture is off answers notAllowed, not notSupported.
    if (!m_configuration->allowsPictureInPictureMediaPlayback()) {
        answer(WebEnginePresentationOutcome::notSupported);
        return;
    }
    // The floating window shows the page's top document: a frame's video
    // cannot be shown there alone, and nothing else may stand in for it.
    if (!request.inTopDocument) {
        Foundation::systemLog("WKWebView: a frame asked for picture-in-picture of its own video; only the top document's videos can be shown");
        answer(WebEnginePresentationOutcome::notSupported);
        return;
    }
    PictureInPictureRequest presentation;
    presentation.webView = sharedWebView();
    // The page address is empty when the view has none.
    presentation.pageURL = url() ? url()->absoluteString() : std::string();
    presentation.videoSource = request.videoSource;
    presentation.inTopDocument = request.inTopDocument;
    presentation.isFirstVideoOfDocument = request.isFirstVideoOfDocument;
    presentation.videoID = request.videoID;
    // The presenter's bool becomes started or failed for the page's promise.
    presentation.completion = [answer](bool started) {
        answer(started ? WebEnginePresentationOutcome::started : WebEnginePresentationOutcome::failed);
    };
    PictureInPicturePresenter::shared().presentPictureInPicture(presentation);
}

void WKWebView::engineContentProcessDidTerminate()
{
    Foundation::systemLog("WKWebView: the web content process ended; the page stays blank until the next load or reload");
    // The time-out is cancelled; the stage flags and lastLoadError are left as they were.
    cancelTimeout();
}

} // namespace WebKit

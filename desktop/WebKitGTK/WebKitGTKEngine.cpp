/*
 * Runs the web engine on WebKitGTK: the engine makes one WebKitGTKPage per client, and each page
 * owns a WebKitWebView; all views share one network session, made with the first page. A page
 * turns the client's calls into WebKitGTK calls and the view's signals into calls on its weakly
 * held client. For video presentation, a page-world script raises events that an app-world script
 * checks and posts, with a reply, to a handler answered through PresentationReply.
 * showVideoAlone() and showPageAround() then pin the video over the viewport and undo that.
 * create() must run on the main thread before any page exists.
 */
#include "WebKitGTK/WebKitGTKEngine.h"

#include "WebKitGTK/GRefPtr.h"
#include "WebKitGTK/PageNavigationPolicy.h"
#include "WebKitGTK/PageScriptDialog.h"
#include "WebKitGTK/WebKitGTKValueConversion.h"

#include "Foundation/Check.h"
#include "Foundation/Console.h"
#include "Foundation/Paths.h"
#include "Foundation/RunLoop.h"

#include <webkit/webkit.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Desktop {

namespace {

// The app's script world: the app's own user scripts, handlers and
// evaluations (WebEngineWorld::client) run there, and so do the engine's
// own scripts. It shares each frame's document with the page, but not its
// globals or its copies of the DOM's prototypes, so the page can neither
// read nor replace what runs there, nor post to its handlers.
constexpr const char* s_appWorld = "quillscope";
// Name of the handler that the host script posts presentation requests to. It is registered with a
// reply in the app world only, and addScriptMessageHandler refuses it to clients.
constexpr const char* s_presentationHandler = "quillscopePresentation";

// The page world's side of page video presentation, supplied to every frame
// before the page's own scripts run: webkitSetPresentationMode and its
// companions (WebKitGTK has none) and requestPictureInPicture. A call only
// announces itself with an event on the video, naming the mode and, for a
// promise, a token; the app's world judges it and answers with another
// event. Nothing here is trusted: whatever the page changes here only
// changes what it tells itself.
constexpr const char* s_presentationPageScript = R"JS((function () {
    if (typeof HTMLVideoElement === 'undefined')
        return;
    var modes = ['inline', 'picture-in-picture', 'fullscreen'];
    var EventType = CustomEvent, PromiseType = Promise, ErrorType = DOMException, Target = EventTarget;
    var dispatch = EventTarget.prototype.dispatchEvent;
    var listen = EventTarget.prototype.addEventListener;
    var unlisten = EventTarget.prototype.removeEventListener;
    var apply = Reflect.apply;
    var next = 0;
    var messages = {
        NotAllowedError: 'Picture-in-picture needs the user\'s gesture.',
        NotSupportedError: 'Picture-in-picture is not available for this video.',
        InvalidStateError: 'Picture-in-picture could not start.'
    };
    // True when the app's world took the request (it cancels the event);
    // a video out of the document, where no listener hears it, is not taken.
    function ask(video, detail) {
        var event = new EventType('quillscope-presentation-request', { detail: detail, cancelable: true, composed: true });
        return !apply(dispatch, video, [event]);
    }
    function define(name, value) {
        Object.defineProperty(HTMLVideoElement.prototype, name, { configurable: true, writable: true, enumerable: true, value: value });
    }
    define('webkitSetPresentationMode', function webkitSetPresentationMode(mode) {
        mode = String(mode);
        if (modes.indexOf(mode) < 0)
            throw new TypeError('The provided value \'' + mode + '\' is not a valid enum value of type VideoPresentationMode.');
        ask(this, mode);
    });
    define('webkitSupportsPresentationMode', function webkitSupportsPresentationMode(mode) { return modes.indexOf(String(mode)) >= 0; });
    define('requestPictureInPicture', function requestPictureInPicture() {
        var video = this;
        if (!(video instanceof HTMLVideoElement))
            return PromiseType.reject(new TypeError('Illegal invocation'));
        var token = 'r' + (++next);
        return new PromiseType(function (resolve, reject) {
            function answered(event) {
                var detail = event.detail;
                if (typeof detail !== 'string' || detail.slice(0, token.length + 1) !== token + ' ')
                    return;
                apply(unlisten, video, ['quillscope-presentation-answer', answered]);
                var outcome = detail.slice(token.length + 1);
                if (outcome === 'started') {
                    var pipWindow = new Target();
                    pipWindow.width = video.videoWidth;
                    pipWindow.height = video.videoHeight;
                    resolve(pipWindow);
                } else {
                    var name = messages[outcome] ? outcome : 'InvalidStateError';
                    reject(new ErrorType(messages[name], name));
                }
            }
            apply(listen, video, ['quillscope-presentation-answer', answered]);
            if (!ask(video, 'picture-in-picture ' + token)) {
                apply(unlisten, video, ['quillscope-presentation-answer', answered]);
                reject(new ErrorType(messages.InvalidStateError, 'InvalidStateError'));
            }
        });
    });
    Object.defineProperty(HTMLVideoElement.prototype, 'webkitPresentationMode', {
        configurable: true, enumerable: true,
        get: function () { return 'inline'; }
    });
})();)JS";

// Runs in the app's world of every frame, at document start. Gives the
// app's own scripts webkitSetPresentationMode (on this world's prototype,
// which the page cannot reach), and carries the page's requests to the
// engine: the element is the event's real target, and whether a user
// action is under way is read here, never taken from the page. Each
// picture-in-picture request names its video by a number the engine can
// ask for (__quillscopeRequestedVideo) until the request is answered.
constexpr const char* s_presentationHostScript = R"JS((function () {
    var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillscopePresentation;
    if (!handler || typeof HTMLVideoElement === 'undefined')
        return;
    var modes = ['inline', 'picture-in-picture', 'fullscreen'];
    var videos = new Map();
    function newID() {
        var words = new Uint32Array(2);
        crypto.getRandomValues(words);
        return (words[0] & 0x1fffff) * 4294967296 + words[1] + 1;
    }
    // Only picture-in-picture reaches the engine, and only while a user
    // action is under way: a page that asks by itself, however often, is
    // answered here and costs the app nothing.
    function request(video, mode) {
        if (mode !== 'picture-in-picture')
            return Promise.resolve('NotSupportedError');
        var userActivation = !!(navigator.userActivation && navigator.userActivation.isActive);
        if (!userActivation)
            return Promise.resolve('NotAllowedError');
        var id = newID();
        videos.set(id, video);
        var source = String(video.currentSrc || video.getAttribute('src') || '');
        var sent;
        try {
            sent = handler.postMessage({
                mode: mode,
                source: source.length > 2048 ? source.slice(0, 2048) : source,
                topDocument: window === window.top,
                firstVideo: document.querySelector('video') === video,
                userActivation: userActivation,
                video: id
            });
        } catch (e) {
            sent = Promise.reject(e);
        }
        return Promise.resolve(sent).then(function (outcome) {
            return typeof outcome === 'string' ? outcome : 'InvalidStateError';
        }, function () {
            return 'InvalidStateError';
        }).then(function (outcome) {
            videos.delete(id);
            return outcome;
        });
    }
    window.__quillscopeRequestedVideo = function (id) { return videos.get(id) || null; };
    Object.defineProperty(HTMLVideoElement.prototype, 'webkitSetPresentationMode', {
        configurable: true, writable: true, enumerable: true,
        value: function webkitSetPresentationMode(mode) {
            mode = String(mode);
            if (modes.indexOf(mode) < 0)
                throw new TypeError('The provided value \'' + mode + '\' is not a valid enum value of type VideoPresentationMode.');
            request(this, mode);
        }
    });
    Object.defineProperty(HTMLVideoElement.prototype, 'webkitSupportsPresentationMode', {
        configurable: true, writable: true, enumerable: true,
        value: function webkitSupportsPresentationMode(mode) { return modes.indexOf(String(mode)) >= 0; }
    });
    document.addEventListener('quillscope-presentation-request', function (event) {
        // The video itself, also inside an open shadow root.
        var path = event.composedPath();
        var video = path.length ? path[0] : event.target;
        if (!(video instanceof HTMLVideoElement) || video.ownerDocument !== document)
            return;
        var detail = typeof event.detail === 'string' ? event.detail.split(' ') : [];
        var mode = detail[0], token = detail.length === 2 ? detail[1] : '';
        if (modes.indexOf(mode) < 0 || detail.length > 2 || (detail.length === 2 && !/^r[0-9]{1,15}$/.test(token)))
            return;
        event.preventDefault();
        request(video, mode).then(function (outcome) {
            if (token)
                video.dispatchEvent(new CustomEvent('quillscope-presentation-answer', { detail: token + ' ' + outcome }));
        });
    }, true);
})();)JS";

const char* worldName(WebKit::WebEngineWorld world)
{
    // The client world maps to the app world's name. Any other world maps to null, which WebKitGTK
    // takes as the page's default world.
    return world == WebKit::WebEngineWorld::client ? s_appWorld : nullptr;
}

const char* outcomeName(WebKit::WebEnginePresentationOutcome outcome)
{
    // These names are what the page script's requestPictureInPicture expects: "started" resolves
    // its promise, and the others name the DOMException it rejects with. A failed outcome becomes
    // InvalidStateError, the page script's fallback.
    switch (outcome) {
    case WebKit::WebEnginePresentationOutcome::started:
        return "started";
    case WebKit::WebEnginePresentationOutcome::notAllowed:
        return "NotAllowedError";
    case WebKit::WebEnginePresentationOutcome::notSupported:
        return "NotSupportedError";
    case WebKit::WebEnginePresentationOutcome::failed:
        break;
    }
    return "InvalidStateError";
}

// The pending answer to one presentation request. Answers at most once; a
// request dropped without an answer is answered as failed, so the page's
// promise never hangs.
class PresentationReply {
public:
    // Takes a reference on the reply, released in the destructor. The JavaScript context gets a
    // reference of its own through GRefPtr's constructor, so the answer's string can still be made
    // in it later.
    PresentationReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply))
        , m_context(context)
    {
    }
    // Dropping the last owner without an answer resolves the page's request as failed. So an early
    // return in presentationMessage, or a client that never replies, still settles the page's
    // promise.
    ~PresentationReply()
    {
        answer(WebKit::WebEnginePresentationOutcome::failed);
        webkit_script_message_reply_unref(m_reply);
    }
    PresentationReply(const PresentationReply&) = delete;
    PresentationReply& operator=(const PresentationReply&) = delete;

    void answer(WebKit::WebEnginePresentationOutcome outcome)
    {
        // std::exchange makes the first call the only one that reaches the page; later outcomes
        // are dropped.
        if (std::exchange(m_answered, true))
            return;
        auto value = adoptGRef(jsc_value_new_string(m_context.get(), outcomeName(outcome)));
        webkit_script_message_reply_return_value(m_reply, value.get());
    }

private:
    WebKitScriptMessageReply* m_reply;
    GRefPtr<JSCContext> m_context;
    bool m_answered { false };
};

// Keeps the GError's domain name, code and message, with a null message becoming empty. The error
// must not be null.
Foundation::Error errorFrom(const GError* error)
{
    return Foundation::Error::make(g_quark_to_string(error->domain), error->code, error->message ? error->message : "");
}

std::optional<std::string> optionalText(const char* text)
{
    // Null and empty text both become nullopt, so a client never sees an empty address or title.
    if (!text || !*text)
        return std::nullopt;
    return std::string(text);
}

class WebKitGTKPage;

// Carries an evaluation's completion through WebKitGTK's C callback; each call allocates one, and
// the callback frees it.
struct EvaluationContext {
    WebKit::JavaScriptCompletion completion;
};

// Holds the view with its own reference and the client weakly. It connects its view signals with
// this page as user data and disconnects them in its destructor, so those handlers never run after
// it is gone.
class WebKitGTKPage final : public WebKit::WebEnginePage, public WebKitGTKPageAccess {
public:
    WebKitGTKPage(WebKitNetworkSession* session, const WebKitGTKEngineOptions& options, std::weak_ptr<WebKit::WebEnginePageClient> client)
        : m_client(std::move(client))
        , m_cancellable(adoptGRef(g_cancellable_new()))
    {
        // adoptGRef sinks the new widget's floating reference, so the page owns the view.
        m_view = adoptGRef(GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr)));
        WebKitWebView* view = webView();
        // The content manager belongs to the view. The page keeps a reference of its own so that
        // its destructor can still disconnect and unregister handlers on it.
        m_contentManager = GRefPtr<WebKitUserContentManager>(webkit_web_view_get_user_content_manager(view));

        WebKitSettings* settings = webkit_web_view_get_settings(view);
        if (options.hardwareAcceleration == WebKitGTKEngineOptions::HardwareAcceleration::off)
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, options.consoleMessages == WebKitGTKEngineOptions::ConsoleMessages::printed);
        // The web inspector's developer extras are turned off for every page.
        webkit_settings_set_enable_developer_extras(settings, FALSE);

        g_signal_connect(view, "notify::uri", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) { static_cast<WebKitGTKPage*>(self)->uriChanged(); }), this);
        g_signal_connect(view, "notify::title", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) { static_cast<WebKitGTKPage*>(self)->titleChanged(); }), this);
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) { static_cast<WebKitGTKPage*>(self)->loadChanged(event); }), this);
        g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error, gpointer self) -> gboolean {
            static_cast<WebKitGTKPage*>(self)->loadFailed(uri, error);
            return TRUE; // no built-in error page: a failed load shows nothing, as on the platform
        }), this);
        // Given this page as user data, so the destructor's disconnect by data removes these
        // handlers too.
        PageNavigationPolicy::connect(view, this);
        g_signal_connect(view, "script-dialog", G_CALLBACK(+[](WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) -> gboolean {
            // Passing on show()'s true keeps the engine's own dialog from appearing.
            return PageScriptDialog::show(view, dialog);
        }), this);
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
            static_cast<WebKitGTKPage*>(self)->processTerminated(reason);
        }), this);

        // Registered with a reply and in the app world: only scripts there, such as the host
        // script, can post to it, and each post waits for an answer.
        webkit_user_content_manager_register_script_message_handler_with_reply(m_contentManager.get(), s_presentationHandler, s_appWorld);
        std::string signal = std::string("script-message-with-reply-received::") + s_presentationHandler;
        g_signal_connect(m_contentManager.get(), signal.c_str(), G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) -> gboolean {
            static_cast<WebKitGTKPage*>(self)->presentationMessage(value, reply);
            // Returning TRUE tells WebKitGTK that the reply is kept and answered later;
            // presentationMessage hands it to a PresentationReply.
            return TRUE;
        }), this);
        // The engine's scripts are added before any load, so the first document gets them too.
        addEngineScripts();
    }

    ~WebKitGTKPage() override
    {
        // Cancelling first makes every pending evaluation finish with WKErrorWebViewInvalidated
        // (the cancelled case in evaluateJavaScript's callback). Those callbacks use only their
        // own context, never this page.
        g_cancellable_cancel(m_cancellable.get());
        g_signal_handlers_disconnect_by_data(m_view.get(), this);
        g_signal_handlers_disconnect_by_data(m_contentManager.get(), this);
        // Named handlers were connected with a Binding as user data, not this page, so the
        // disconnect by data above misses them. Each is disconnected by its id, which frees its
        // Binding, and unregistered in its world.
        for (const auto& [name, handler] : m_handlerSignals) {
            g_signal_handler_disconnect(m_contentManager.get(), handler.signal);
            webkit_user_content_manager_unregister_script_message_handler(m_contentManager.get(), name.c_str(), worldName(handler.world));
        }
        // An open script dialog is answered as cancelled before the view goes.
        PageScriptDialog::cancelFor(webView());
        webkit_web_view_stop_loading(webView());
        // The view is taken out only of a window that holds it directly.
        if (GtkWidget* parent = gtk_widget_get_parent(m_view.get()); parent && GTK_IS_WINDOW(parent))
            gtk_window_set_child(GTK_WINDOW(parent), nullptr);
    }

    GtkWidget* widget() const { return m_view.get(); }
    GtkWidget* gtkWidget() const override { return widget(); }
    WebKitWebView* webView() const { return WEBKIT_WEB_VIEW(m_view.get()); }

    void applyMediaSettings(const WebKit::WebEngineMediaSettings& media) override
    {
        WebKitSettings* settings = webkit_web_view_get_settings(webView());
        webkit_settings_set_media_playback_allows_inline(settings, media.allowsInlineMediaPlayback);
        // WebKitGTK has one switch for a required gesture: any media type that needs user action
        // turns it on for all media, and only none turns it off.
        webkit_settings_set_media_playback_requires_user_gesture(settings, media.mediaTypesRequiringUserActionForPlayback != WebKit::WKAudiovisualMediaTypes::none);
    }

    void load(const WebKit::WebEngineLoadRequest& request) override
    {
        auto uriRequest = adoptGRef(webkit_uri_request_new(request.url.c_str()));
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest.get())) {
            // Request headers replace any header of the same name. Only the reload-ignoring-cache
            // policy adds the no-cache headers; every other policy adds nothing.
            for (const auto& [name, value] : request.headers)
                soup_message_headers_replace(headers, name.c_str(), value.c_str());
            if (request.cachePolicy == WebKit::WebEngineCachePolicy::reloadIgnoringLocalCacheData) {
                soup_message_headers_replace(headers, "Cache-Control", "no-cache");
                soup_message_headers_replace(headers, "Pragma", "no-cache");
            }
        }
        webkit_web_view_load_request(webView(), uriRequest.get());
    }

    void loadHTML(const std::string& html, const std::string& baseURL) override
    {
        webkit_web_view_load_html(webView(), html.c_str(), baseURL.c_str());
    }

    void stopLoading() override { webkit_web_view_stop_loading(webView()); }
    void goBack() override { webkit_web_view_go_back(webView()); }
    void goForward() override { webkit_web_view_go_forward(webView()); }
    void reload() override { webkit_web_view_reload(webView()); }
    bool canGoBack() const override { return webkit_web_view_can_go_back(webView()); }
    bool canGoForward() const override { return webkit_web_view_can_go_forward(webView()); }
    bool isLoading() const override { return webkit_web_view_is_loading(webView()); }

    void evaluateJavaScript(const std::string& source, WebKit::WebEngineWorld world, WebKit::JavaScriptCompletion completion) override
    {
        // The completion is boxed on the heap for the C callback. The page's cancellable lets the
        // destructor end every pending evaluation.
        auto* context = new EvaluationContext { std::move(completion) };
        webkit_web_view_evaluate_javascript(webView(), source.data(), gssize(source.size()), worldName(world), nullptr, m_cancellable.get(),
            +[](GObject* object, GAsyncResult* result, gpointer data) {
                // The unique_ptr frees the box on every return below.
                std::unique_ptr<EvaluationContext> context(static_cast<EvaluationContext*>(data));
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
                // With no completion to call, the result and the error are only released.
                if (!context->completion) {
                    if (value)
                        g_object_unref(value);
                    g_clear_error(&error);
                    return;
                }
                if (error) {
                    Foundation::Error failure = errorFrom(error);
                    // Cancellation is tested first and reported as WKErrorWebViewInvalidated. A
                    // script exception becomes WKErrorJavaScriptExceptionOccurred, and any other
                    // GError is passed on with its own domain and code.
                    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                        failure = Foundation::Error::make(WebKit::WKErrorDomain, WebKit::WKErrorWebViewInvalidated, "The WKWebView was invalidated");
                    else if (error->domain == WEBKIT_JAVASCRIPT_ERROR)
                        failure = Foundation::Error::make(WebKit::WKErrorDomain, WebKit::WKErrorJavaScriptExceptionOccurred, error->message);
                    g_error_free(error);
                    context->completion(std::nullopt, std::move(failure));
                    return;
                }
                // Bridged before the value is released, because bridging reads it.
                BridgedJSValue bridged = bridgeJSValue(value);
                g_object_unref(value);
                switch (bridged.kind) {
                case JSValueBridging::bridged:
                    context->completion(std::move(bridged.value), std::nullopt);
                    break;
                // JavaScript undefined completes with neither a value nor an error.
                case JSValueBridging::undefinedValue:
                    context->completion(std::nullopt, std::nullopt);
                    break;
                case JSValueBridging::unsupported:
                    context->completion(std::nullopt, Foundation::Error::make(WebKit::WKErrorDomain, WebKit::WKErrorJavaScriptResultTypeIsUnsupported, "JavaScript execution returned a result of an unsupported type"));
                    break;
                // A result that is too large is logged and reported with the unsupported-type
                // code, but with its own message.
                case JSValueBridging::tooLarge:
                    Foundation::systemLog("WebKitGTK: refused a script result past the size an evaluation may return");
                    context->completion(std::nullopt, Foundation::Error::make(WebKit::WKErrorDomain, WebKit::WKErrorJavaScriptResultTypeIsUnsupported, "JavaScript execution returned a result too large to bridge"));
                    break;
                }
            },
            context);
    }

    void addUserScript(const WebKit::WebEngineUserScript& script) override
    {
        // Client-world scripts go to the app world and all others to the page's world; frames and
        // injection time map one to one.
        auto frames = script.frames == WebKit::WKUserScriptFrames::allFrames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
        auto time = script.injectionTime == WebKit::WKUserScriptInjectionTime::atDocumentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END;
        WebKitUserScript* userScript = script.world == WebKit::WebEngineWorld::client
            ? webkit_user_script_new_for_world(script.source.c_str(), frames, time, s_appWorld, nullptr, nullptr)
            : webkit_user_script_new(script.source.c_str(), frames, time, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_contentManager.get(), userScript);
        webkit_user_script_unref(userScript);
    }

    void removeAllUserScripts() override
    {
        // Removing all scripts removes the engine's own scripts too, so they are added back at
        // once. Without them, new documents would lose the presentation API and the same-view form
        // script.
        webkit_user_content_manager_remove_all_scripts(m_contentManager.get());
        addEngineScripts();
    }

    // WebKitGTK reports a message by its handler's name alone, not by the
    // world it came from: a name is taken in one world at a time here, so a
    // message is never taken for one from the other world.
    void addScriptMessageHandler(const std::string& name, WebKit::WebEngineWorld world) override
    {
        // The presentation handler's name is reserved, so asking for it does nothing.
        if (name == s_presentationHandler)
            return;
        // A name already taken in the same world is a no-op; a name taken in the other world is
        // logged and refused.
        if (auto it = m_handlerSignals.find(name); it != m_handlerSignals.end()) {
            if (it->second.world != world)
                Foundation::systemLog("WebKitGTK: the script message handler \"" + name + "\" is already taken in the other script world");
            return;
        }
        // If WebKitGTK refuses the registration, nothing is recorded and no signal is connected.
        if (!webkit_user_content_manager_register_script_message_handler(m_contentManager.get(), name.c_str(), worldName(world)))
            return;
        struct Binding {
            WebKitGTKPage* page;
            std::string name;
            WebKit::WebEngineWorld world;
        };
        std::string signal = "script-message-received::" + name;
        // The Binding carries the name and world to the callback, and the closure's destroy notify
        // frees it when the handler is disconnected.
        gulong id = g_signal_connect_data(m_contentManager.get(), signal.c_str(), G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, gpointer data) {
            auto* binding = static_cast<Binding*>(data);
            binding->page->scriptMessage(binding->name, binding->world, value);
        }), new Binding { this, name, world }, +[](gpointer data, GClosure*) { delete static_cast<Binding*>(data); }, GConnectFlags(0));
        // Keyed by name alone, matching how WebKitGTK reports messages.
        m_handlerSignals.emplace(name, HandlerSignal { world, id });
    }

    void removeScriptMessageHandler(const std::string& name, WebKit::WebEngineWorld world) override
    {
        auto it = m_handlerSignals.find(name);
        // Only a call for the world the name was added in removes it; any other call does nothing.
        if (it == m_handlerSignals.end() || it->second.world != world)
            return;
        g_signal_handler_disconnect(m_contentManager.get(), it->second.signal);
        webkit_user_content_manager_unregister_script_message_handler(m_contentManager.get(), name.c_str(), worldName(world));
        m_handlerSignals.erase(it);
    }

    void setBackgroundColor(const UIKit::UIColor& color) override
    {
        // The color's components are narrowed to GdkRGBA's floats.
        GdkRGBA rgba { float(color.red()), float(color.green()), float(color.blue()), float(color.alpha()) };
        webkit_web_view_set_background_color(webView(), &rgba);
    }

    void terminateContentProcess() override { webkit_web_view_terminate_web_process(webView()); }
    void showVideoAlone(std::uint64_t videoID, std::function<void(std::optional<std::pair<int, int>>)>) override;
    void showPageAround() override;

private:
    // Locked on every use: once the client is gone this is null, and each notification is dropped.
    std::shared_ptr<WebKit::WebEnginePageClient> client() const { return m_client.lock(); }

    void addEngineScripts()
    {
        // Both presentation scripts go to every frame at document start: the page script in the
        // page world, before the page's own scripts run, and the host script in the app world.
        // Called from the constructor and again after removeAllUserScripts.
        WebKitUserScript* pageScript = webkit_user_script_new(s_presentationPageScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_contentManager.get(), pageScript);
        webkit_user_script_unref(pageScript);
        WebKitUserScript* hostScript = webkit_user_script_new_for_world(s_presentationHostScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, s_appWorld, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_contentManager.get(), hostScript);
        webkit_user_script_unref(hostScript);
        PageNavigationPolicy::addScripts(m_contentManager.get(), s_appWorld);
    }

    void uriChanged()
    {
        // A null or empty address reaches the client as nullopt.
        if (auto c = client())
            c->pageURLDidChange(optionalText(webkit_web_view_get_uri(webView())));
    }

    void titleChanged()
    {
        if (auto c = client())
            c->pageTitleDidChange(optionalText(webkit_web_view_get_title(webView())));
    }

    void loadChanged(WebKitLoadEvent event)
    {
        auto c = client();
        // With no client, the event is dropped.
        if (!c)
            return;
        // Each WebKitGTK load event maps to the engine event of the same name.
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            c->pageLoadDidChange(WebKit::WebEngineLoadEvent::started);
            break;
        case WEBKIT_LOAD_REDIRECTED:
            c->pageLoadDidChange(WebKit::WebEngineLoadEvent::redirected);
            break;
        case WEBKIT_LOAD_COMMITTED:
            c->pageLoadDidChange(WebKit::WebEngineLoadEvent::committed);
            break;
        case WEBKIT_LOAD_FINISHED:
            c->pageLoadDidChange(WebKit::WebEngineLoadEvent::finished);
            break;
        }
    }

    void loadFailed(const char* uri, GError* error)
    {
        // A failure without an address is reported with an empty one.
        if (auto c = client())
            c->pageLoadDidFail(uri ? uri : "", errorFrom(error));
    }

    void processTerminated(WebKitWebProcessTerminationReason reason)
    {
        // Any reason other than a crash or the memory limit is logged as the app's own
        // termination, which is what terminateContentProcess causes.
        const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
            : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                 : "was terminated by the app";
        Foundation::systemLog(std::string("WebKitGTK: web content process ") + why);
        if (auto c = client())
            c->pageContentProcessDidTerminate();
    }

    void scriptMessage(const std::string& name, WebKit::WebEngineWorld world, JSCValue* value)
    {
        // Messages are bridged under scriptMessageLimits. A message past them is logged and
        // dropped; one of an unsupported type is dropped without a log line.
        BridgedJSValue bridged = bridgeJSValue(value, scriptMessageLimits);
        if (bridged.kind == JSValueBridging::tooLarge) {
            Foundation::systemLog("WebKitGTK: refused a message to \"" + name + "\" past the size of the messages its scripts send");
            return;
        }
        if (bridged.kind == JSValueBridging::unsupported)
            return;
        if (auto c = client())
            c->pageDidReceiveScriptMessage(name, world, bridged.value);
    }

    void presentationMessage(JSCValue* value, WebKitScriptMessageReply* messageReply)
    {
        // The reply is wrapped first, so every early return below answers the page as failed
        // through the destructor.
        auto reply = std::make_shared<PresentationReply>(messageReply, jsc_value_get_context(value));
        BridgedJSValue bridged = bridgeJSValue(value, scriptMessageLimits);
        // Anything but a dictionary is dropped, and that answers the page as failed.
        if (!bridged.value.asDictionary())
            return;
        // A missing or non-string field reads as empty text, and a missing or non-boolean flag
        // reads as false.
        auto text = [&](const char* key) {
            const Foundation::Value* v = bridged.value.find(key);
            return v && v->asString() ? *v->asString() : std::string();
        };
        auto flag = [&](const char* key) {
            const Foundation::Value* v = bridged.value.find(key);
            return v && v->isBool() && *v->asBool();
        };
        WebKit::WebEnginePresentationRequest request;
        request.mode = text("mode");
        request.videoSource = text("source");
        request.inTopDocument = flag("topDocument");
        request.isFirstVideoOfDocument = flag("firstVideo");
        request.hadUserActivation = flag("userActivation");
        // Only a positive integer is taken as the video's number; otherwise videoID keeps its
        // default.
        if (const Foundation::Value* id = bridged.value.find("video"); id && id->isInteger() && *id->asInteger() > 0)
            request.videoID = std::uint64_t(*id->asInteger());
        // The callback shares ownership of the PresentationReply, so the client can answer after
        // this returns. With no client, the last owner goes at return and the page hears failed.
        request.reply = [reply](WebKit::WebEnginePresentationOutcome outcome) { reply->answer(outcome); };
        if (auto c = client())
            c->pageDidRequestPresentation(request);
    }

    // Weak, so a page never keeps its client alive.
    std::weak_ptr<WebKit::WebEnginePageClient> m_client;
    // One cancellable for all of the page's evaluations, cancelled in the destructor.
    GRefPtr<GCancellable> m_cancellable;
    GRefPtr<GtkWidget> m_view;
    GRefPtr<WebKitUserContentManager> m_contentManager;
    // The world a handler name was added in, and the signal id it is disconnected by.
    struct HandlerSignal {
        WebKit::WebEngineWorld world;
        gulong signal;
    };
    // One entry per handler name the client added.
    std::map<std::string, HandlerSignal> m_handlerSignals;
};

// Run in the app's world. Puts back what the page had set on the video shown
// alone (its style and popover attributes), if any.
constexpr const char* s_showPageAround = R"JS((function () {
    var alone = window.__quillscopeVideoAlone;
    if (!alone)
        return;
    window.__quillscopeVideoAlone = null;
    var video = alone.video;
    try {
        if (video.matches(':popover-open'))
            video.hidePopover();
    } catch (e) { }
    if (alone.popover === null)
        video.removeAttribute('popover');
    else
        video.setAttribute('popover', alone.popover);
    if (alone.style === null)
        video.removeAttribute('style');
    else
        video.setAttribute('style', alone.style);
})();)JS";

// Run in the app's world after s_showPageAround, with the number of a
// picture-in-picture request that is still unanswered: its video shows
// alone over the viewport; answers the video's size, or null. What the page
// had set on the video is kept for s_showPageAround.
constexpr const char* s_showVideoAlone = R"JS((function (id) {
    var video = window.__quillscopeRequestedVideo ? window.__quillscopeRequestedVideo(id) : null;
    if (!(video instanceof HTMLVideoElement) || !video.isConnected)
        return null;
    window.__quillscopeVideoAlone = { video: video, style: video.getAttribute('style'), popover: video.getAttribute('popover') };
    var pinned = [['position', 'fixed'], ['left', '0'], ['top', '0'], ['right', 'auto'], ['bottom', 'auto'],
        ['width', '100vw'], ['height', '100vh'], ['min-width', '0'], ['min-height', '0'], ['max-width', 'none'],
        ['max-height', 'none'], ['margin', '0'], ['padding', '0'], ['border', '0'], ['transform', 'none'],
        ['display', 'block'], ['visibility', 'visible'], ['opacity', '1'], ['object-fit', 'contain'],
        ['background', 'black'], ['z-index', '2147483647']];
    for (var i = 0; i < pinned.length; ++i)
        video.style.setProperty(pinned[i][0], pinned[i][1], 'important');
    // The top layer: above every stacking context of the page, as fullscreen would be.
    if (typeof video.showPopover === 'function') {
        try {
            video.setAttribute('popover', 'manual');
            video.showPopover();
        } catch (e) { }
    }
    return [video.videoWidth || 0, video.videoHeight || 0];
}))JS";

// Runs a script in the app world with no cancellable and no error report: a failed evaluation
// reaches the completion as a null value, and an empty completion is skipped. The callback uses
// only its own boxed function.
void evaluateInAppWorld(WebKitWebView* view, const char* script, std::function<void(JSCValue*)> completion)
{
    auto* context = new std::function<void(JSCValue*)>(std::move(completion));
    webkit_web_view_evaluate_javascript(view, script, -1, s_appWorld, nullptr, nullptr,
        +[](GObject* object, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(JSCValue*)>> completion(static_cast<std::function<void(JSCValue*)>*>(data));
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, nullptr);
            if (*completion)
                (*completion)(value);
            if (value)
                g_object_unref(value);
        },
        context);
}

// WebKitGTK's GStreamer player pauses the pipeline of a muted video while
// the page reports it out of the viewport, and is meant to resume it when it
// is back. In WebKitGTK 2.50 the resume is lost: the player asks for PLAYING
// before it counts itself visible again, so the request is only kept "for
// when the player becomes visible" and the pipeline stays PAUSED while the
// element still says it plays (its controls stand still in the playing
// state, no more byte ranges are read; only the page's own pause and play
// restarts it). A muted video scrolled out of view and back froze so. So did
// page video in picture-in-picture: a video inline in its page (as videos
// are by default) that showVideoAlone pins over the viewport becomes a box
// of its own, and s_showPageAround makes it inline again; either rebuilds
// its renderer, which the page reports as leaving the viewport and coming
// back, so the picture froze in the floating window (in most runs: it
// depends on where the pause is when the report comes) and again, every
// time, back in the app's window. The player's own switch for "playback of
// invisible videos" keeps such videos playing (and decoding) while out of
// view. Each web process reads it, so it is set before the first one
// starts; a value the user set stays.
void keepInvisibleMutedVideosPlaying()
{
    // The last argument leaves a value already in the environment as it is.
    g_setenv("WEBKIT_GST_ALLOW_PLAYBACK_OF_INVISIBLE_VIDEOS", "1", FALSE);
}

} // namespace

struct WebKitGTKEngine::Private {
    // Made with the first page: making it starts WebKit's network process,
    // which a window that shows no page yet (the app's splash, its first
    // frame) need not wait for.
    GRefPtr<WebKitNetworkSession> session;

    WebKitNetworkSession* networkSession(WebKitGTKEngineOptions::Storage storage)
    {
        // The first call decides the session for the engine's whole life: later calls return it
        // whatever storage they pass.
        if (session)
            return session.get();
        if (storage == WebKitGTKEngineOptions::Storage::ephemeral) {
            session = adoptGRef(webkit_network_session_new_ephemeral());
        } else {
            // Persistent storage keeps WebKit folders under the app's data and cache directories.
            auto data = (Foundation::Paths::dataDirectory() / "WebKit").string();
            auto cache = (Foundation::Paths::cacheDirectory() / "WebKit").string();
            session = adoptGRef(webkit_network_session_new(data.c_str(), cache.c_str()));
        }
        // Downloads are refused once, on the session, for every page that shares it.
        PageNavigationPolicy::refuseDownloads(session.get());
        return session.get();
    }
};

WebKitGTKEngine::WebKitGTKEngine(WebKitGTKEngineOptions options)
    : m_options(options)
    , m_private(std::make_unique<Private>())
{
}

WebKitGTKEngine::~WebKitGTKEngine() = default;

Foundation::Result<std::shared_ptr<WebKitGTKEngine>> WebKitGTKEngine::create(WebKitGTKEngineOptions options)
{
    // Must run on the main thread, like every page the engine makes.
    QS_CHECK(Foundation::RunLoop::isMainThread(), "WebKitGTKEngine made off the main thread");
    // Fails with code 1 when GTK was not initialized and cannot open a display.
    if (!gtk_is_initialized() && !gtk_init_check())
        return Foundation::Error::make("WebKitGTKEngine", 1, "GTK could not open a display");
    Foundation::RunLoop::main().attachToGLibMainContext();
    // Set here, before the engine exists, and so before any page starts a web process.
    keepInvisibleMutedVideosPlaying();

    return std::shared_ptr<WebKitGTKEngine>(new WebKitGTKEngine(options));
}

Foundation::Result<std::shared_ptr<WebKitGTKEngine>> WebKitGTKEngine::install(WebKitGTKEngineOptions options)
{
    auto engine = create(options);
    // The engine becomes the shared one only when creation succeeded; the result is returned
    // either way.
    if (engine)
        WebKit::WebEngine::setShared(engine.value());
    return engine;
}

std::unique_ptr<WebKit::WebEnginePage> WebKitGTKEngine::createPage(std::weak_ptr<WebKit::WebEnginePageClient> client)
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "WebKitGTKEngine::createPage off the main thread");
    // The first page makes the network session.
    return std::make_unique<WebKitGTKPage>(m_private->networkSession(m_options.storage), m_options, std::move(client));
}

void WebKitGTKPage::showVideoAlone(std::uint64_t videoID, std::function<void(std::optional<std::pair<int, int>>)> completion)
{
    // The restore script runs first and puts back any video already shown alone; the function text
    // is then called with the number, so for videoID 7 the text ends in "(7)".
    std::string script = std::string(s_showPageAround) + s_showVideoAlone + "(" + std::to_string(videoID) + ")";
    evaluateInAppWorld(webView(), script.c_str(), [completion = std::move(completion)](JSCValue* value) {
        if (!completion)
            return;
        // A null result (no such video, or a failed evaluation) or any non-array gives nullopt; an
        // item that is not a number counts as 0.
        if (!value || !jsc_value_is_array(value)) {
            completion(std::nullopt);
            return;
        }
        auto number = [&](unsigned index) {
            JSCValue* item = jsc_value_object_get_property_at_index(value, index);
            int n = jsc_value_is_number(item) ? jsc_value_to_int32(item) : 0;
            // The property read returns a new reference, released here.
            g_object_unref(item);
            return n;
        };
        completion(std::pair { number(0), number(1) });
    });
}

void WebKitGTKPage::showPageAround()
{
    // Nothing waits on the result.
    evaluateInAppWorld(webView(), s_showPageAround, nullptr);
}

} // namespace Desktop

bool quillscope_install_webkitgtk_engine(const Desktop::WebKitGTKEngineOptions* options)
{
    // A null options pointer gives false; otherwise the result is true only when the engine was
    // made and installed as the shared one.
    return options && Desktop::WebKitGTKEngine::install(*options).ok();
}

// The web-engine port: what WKWebView needs from a real or a scripted engine.
//
// A WebEngine makes one WebEnginePage per web view. The page loads requests,
// evaluates scripts, keeps user scripts and script-message handler names, and
// reports back through its WebEnginePageClient: address and title changes,
// load progress, script messages, presentation requests of page video and the
// end of its content process. Two engines implement it: the WebKitGTK engine
// in desktop/ (the one the app runs on) and ScriptedWebEngine (unit tests and
// the headless host), in which a test decides what happens.
//
// Everything here runs on the main thread. An engine never calls its client
// synchronously from inside a call the client made to it (load, evaluate,
// goBack, ...): reports arrive later, from the main run loop, as a real
// engine's do. Engines hold their client weakly.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Time.h"
#include "Foundation/Value.h"
#include "UIKit/UIColor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace WebKit {

// Errors of script evaluation and of the content process, in WebKit's domain.
inline constexpr const char* WKErrorDomain = "WKErrorDomain";
enum WKErrorCode : long {
    WKErrorUnknown = 1,
    WKErrorWebContentProcessTerminated = 2,
    WKErrorWebViewInvalidated = 3,
    WKErrorJavaScriptExceptionOccurred = 4,
    WKErrorJavaScriptResultTypeIsUnsupported = 5,
};

// Which kinds of media wait for a user action before they play (a bit set).
enum class WKAudiovisualMediaTypes : unsigned {
    none = 0,
    audio = 1 << 0,
    video = 1 << 1,
    all = audio | video,
};

enum class WKUserScriptInjectionTime { atDocumentStart, atDocumentEnd };
enum class WKUserScriptFrames { allFrames, mainFrameOnly };

// The script world of a user script, a message handler or an evaluation:
// the page's own, or the app's (see WKContentWorld).
enum class WebEngineWorld { page, client };

struct WebEngineUserScript {
    std::string source;
    WKUserScriptInjectionTime injectionTime { WKUserScriptInjectionTime::atDocumentEnd };
    WKUserScriptFrames frames { WKUserScriptFrames::allFrames };
    WebEngineWorld world { WebEngineWorld::page };
};

struct WebEngineMediaSettings {
    bool allowsInlineMediaPlayback { false };
    bool allowsPictureInPictureMediaPlayback { true };
    WKAudiovisualMediaTypes mediaTypesRequiringUserActionForPlayback { WKAudiovisualMediaTypes::all };
};

// NSURLRequest.CachePolicy, as far as a page load can honour it.
enum class WebEngineCachePolicy { useProtocolCachePolicy, reloadIgnoringLocalCacheData, returnCacheDataElseLoad, returnCacheDataDontLoad };

struct WebEngineLoadRequest {
    std::string url;
    WebEngineCachePolicy cachePolicy { WebEngineCachePolicy::useProtocolCachePolicy };
    std::vector<std::pair<std::string, std::string>> headers;
};

// How a presentation request ended, for the caller's promise
// (requestPictureInPicture): started resolves it; the others reject it with
// a DOMException of the name they stand for.
enum class WebEnginePresentationOutcome {
    started,      // the video is in picture-in-picture
    notAllowed,   // NotAllowedError: no user action, or the request was refused
    notSupported, // NotSupportedError: picture-in-picture is off, or not for this video
    failed,       // InvalidStateError: it could not start (no such video any more, no window)
};

// A page asked for a presentation mode of one of its video elements
// (HTMLVideoElement.webkitSetPresentationMode or requestPictureInPicture),
// or the app's own script did.
struct WebEnginePresentationRequest {
    std::string mode;             // "picture-in-picture", "inline", "fullscreen"
    std::string videoSource;      // the video's currentSrc (may be empty)
    bool inTopDocument { false }; // the video belongs to the top-level document
    bool isFirstVideoOfDocument { false };
    bool hadUserActivation { false }; // the page was handling a user action (or the app's script)
    // Names the requesting element to the engine that made the request, for
    // as long as the request is unanswered (0: none).
    std::uint64_t videoID { 0 };
    // Answers the caller, at most once (an engine answers failed for a
    // request that was dropped without one). Empty: nobody waits.
    std::function<void(WebEnginePresentationOutcome)> reply;
};

enum class WebEngineLoadEvent { started, redirected, committed, finished };

using JavaScriptCompletion = std::function<void(std::optional<Foundation::Value> result, std::optional<Foundation::Error> error)>;

class WebEnginePageClient {
public:
    virtual ~WebEnginePageClient() = default;
    virtual void pageURLDidChange(std::optional<std::string> url) = 0;
    virtual void pageTitleDidChange(std::optional<std::string> title) = 0;
    virtual void pageLoadDidChange(WebEngineLoadEvent) = 0;
    virtual void pageLoadDidFail(const std::string& url, const Foundation::Error&) = 0;
    virtual void pageDidReceiveScriptMessage(const std::string& name, WebEngineWorld, const Foundation::Value& body) = 0;
    virtual void pageDidRequestPresentation(const WebEnginePresentationRequest&) = 0;
    virtual void pageContentProcessDidTerminate() = 0;
};

class WebEnginePage {
public:
    virtual ~WebEnginePage() = default;

    virtual void applyMediaSettings(const WebEngineMediaSettings&) = 0;
    virtual void load(const WebEngineLoadRequest&) = 0;
    // Loads markup with the given base address (tests and the host's own pages).
    virtual void loadHTML(const std::string& html, const std::string& baseURL) = 0;
    virtual void stopLoading() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual bool isLoading() const = 0;
    // Runs `source` in the top-level frame, in the given world. The
    // completion comes later, once, with the script's value (absent for
    // undefined) or an error. Evaluations count as a user action.
    virtual void evaluateJavaScript(const std::string& source, WebEngineWorld, JavaScriptCompletion) = 0;
    virtual void addUserScript(const WebEngineUserScript&) = 0;
    virtual void removeAllUserScripts() = 0;
    // A handler is reachable only from scripts of its world; the same name
    // may be registered in both worlds.
    virtual void addScriptMessageHandler(const std::string& name, WebEngineWorld) = 0;
    virtual void removeScriptMessageHandler(const std::string& name, WebEngineWorld) = 0;
    virtual void setBackgroundColor(const UIKit::UIColor&) = 0;
};

class WebEngine {
public:
    virtual ~WebEngine() = default;
    virtual std::unique_ptr<WebEnginePage> createPage(std::weak_ptr<WebEnginePageClient>) = 0;

    // The engine new web views use: the scripted engine until a host installs another.
    static WebEngine& shared();
    static void setShared(std::shared_ptr<WebEngine>);
};

} // namespace WebKit

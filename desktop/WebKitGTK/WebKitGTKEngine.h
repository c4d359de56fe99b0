// WebKitGTKEngine: the web-engine port on WebKitGTK 6.0 (GTK 4), the engine
// the app's web views run on in the desktop host and in integration tests.
//
// Each page is one WebKitWebView with its own user content manager, so the
// scripts and message handlers of one web view never leak into another. Each
// script world sees exactly the handlers the app registers in it
// (window.webkit.messageHandlers.<name>.postMessage). Values from a page
// (messages, results) are converted within fixed bounds
// (WebKitGTKValueConversion.h); a message past them is refused with a log line.
//
// The app's script world (WebEngineWorld::client) is one isolated script
// world of WebKitGTK: the app's user scripts, handlers and evaluations run
// there, beside the engine's own scripts, out of the page's reach.
//
// HTMLVideoElement.webkitSetPresentationMode does not exist in WebKitGTK; the
// engine supplies it to every frame, in the app's world for the app's
// scripts and in the page world (with requestPictureInPicture, for pages'
// own buttons). A call is handed, through a handler in the app's world, to
// the page client as a presentation request, together with whether the
// page was handling a user action (the app's evaluated scripts count as
// one, as they do in WebKit), read in the app's world. Whether to honour it
// is the web view's decision; its answer settles the page's promise.
//
// The engine sets up GTK on first use (it needs a display: X11 or Wayland,
// Xvfb in tests) and hands the main run loop to GLib's main context, so page
// events and the app's own work share one loop. Main thread only.
//
// Running as root in a container: WebKitGTK's bubblewrap sandbox may refuse to
// start there; WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 in the environment
// turns it off (see tests/desktop/README.md for what works on our CI).
#pragma once

#include "Foundation/Check.h"
#include "Foundation/Error.h"
#include "WebKit/WebEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

typedef struct _GtkWidget GtkWidget;

namespace Desktop {

struct WebKitGTKEngineOptions {
    // Ephemeral: cookies, caches and storage live in memory only (tests).
    // Persistent: below the app's data and cache directories.
    enum class Storage { ephemeral, persistent } storage { Storage::persistent };
    // Off: software rendering only (Xvfb, machines without a GPU).
    enum class HardwareAcceleration { automatic, off } hardwareAcceleration { HardwareAcceleration::automatic };
    // Copies the page's console messages to standard output (debugging).
    enum class ConsoleMessages { hidden, printed } consoleMessages { ConsoleMessages::hidden };
};

// What the desktop host asks of a page the engine made. The host reaches it
// through WebKitGTKEngine's static members below, which are defined here: the
// app opens the engine as a module after its window's first frame
// (DesktopHost), so the host itself links nothing of WebKitGTK.
class WebKitGTKPageAccess {
public:
    virtual GtkWidget* gtkWidget() const = 0;
    virtual void terminateContentProcess() = 0;
    virtual void showVideoAlone(std::uint64_t videoID, std::function<void(std::optional<std::pair<int, int>>)>) = 0;
    virtual void showPageAround() = 0;

protected:
    virtual ~WebKitGTKPageAccess() = default;
};

class WebKitGTKEngine final : public WebKit::WebEngine {
public:
    // Fails when GTK cannot open a display.
    static Foundation::Result<std::shared_ptr<WebKitGTKEngine>> create(WebKitGTKEngineOptions = {});
    // Makes a new engine the one new web views use (WebKit::WebEngine::shared()).
    static Foundation::Result<std::shared_ptr<WebKitGTKEngine>> install(WebKitGTKEngineOptions = {});

    ~WebKitGTKEngine() override;
    std::unique_ptr<WebKit::WebEnginePage> createPage(std::weak_ptr<WebKit::WebEnginePageClient>) override;

    // The GTK widget of a page made by this engine, for the window that shows it.
    static GtkWidget* widget(WebKit::WebEnginePage& page) { return access(page).gtkWidget(); }
    // Ends the page's web content process (for tests of a crashed page).
    static void terminateContentProcess(WebKit::WebEnginePage& page) { access(page).terminateContentProcess(); }

    // Page video in picture-in-picture: shows the video of the page's
    // picture-in-picture request `videoID` (webkitSetPresentationMode or
    // requestPictureInPicture; WebEnginePresentationRequest::videoID), which
    // must still be unanswered, alone over the whole web view: in the page's
    // top layer where the engine has one, pinned over the viewport at the
    // top of the page's stacking order, letterboxed on black. The page's own
    // attributes of the video are kept and put back by showPageAround().
    // (Not the page's fullscreen element: WebKitGTK stops drawing a video's
    // frames while the video itself is fullscreen.) The completion gets the
    // video's size in pixels (0 x 0 before its metadata), or nullopt when
    // the video is gone or the request is not one of this page's.
    static void showVideoAlone(WebKit::WebEnginePage& page, std::uint64_t videoID, std::function<void(std::optional<std::pair<int, int>>)> completion)
    {
        access(page).showVideoAlone(videoID, std::move(completion));
    }
    static void showPageAround(WebKit::WebEnginePage& page) { access(page).showPageAround(); }

    const WebKitGTKEngineOptions& options() const { return m_options; }

private:
    static WebKitGTKPageAccess& access(WebKit::WebEnginePage& page)
    {
        auto* gtkPage = dynamic_cast<WebKitGTKPageAccess*>(&page);
        QS_CHECK(gtkPage, "WebKitGTKEngine: not a WebKitGTK page");
        return *gtkPage;
    }

    explicit WebKitGTKEngine(WebKitGTKEngineOptions);
    struct Private;
    WebKitGTKEngineOptions m_options;
    std::unique_ptr<Private> m_private;
};

} // namespace Desktop

// The module's entry (quillscope-webkitgtk.so): installs the engine as
// WebKitGTKEngine::install() does; false when it cannot start.
extern "C" bool quillscope_install_webkitgtk_engine(const Desktop::WebKitGTKEngineOptions*);

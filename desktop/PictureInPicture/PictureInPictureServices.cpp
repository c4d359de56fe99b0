/*
 * Sets up the desktop's picture-in-picture and sharing services and takes them down again, keeping
 * what it made in one function-local state. install makes the window host (which registers itself
 * as AVPictureInPictureController's host), points its back-to-app control at the app window, makes
 * the page video presenter and registers it as the shared presenter, installs the image picker and
 * share sheet hooks, and optionally registers the "pip" automation command. uninstall undoes these
 * steps in roughly the same order and empties the state.
 */
#include "PictureInPicture/PictureInPictureServices.h"

#include "Host/WebViewHosting.h"
#include "PictureInPicture/PageVideoPresenter.h"
#include "PictureInPicture/PictureInPictureWindowHost.h"
#include "Services/ImagePickerFileChooser.h"
#include "Services/ShareSheet.h"
#include "UIKit/HostAutomationChannel.h"

#include <chrono>

namespace Desktop::PictureInPictureServices {

namespace {

// The owning references kept while the services are installed; the "pip" command reads them from
// here each time it runs.
struct Installed {
    std::shared_ptr<PictureInPictureWindowHost> windowHost;
    std::shared_ptr<PageVideoPresenter> pageVideo;
};

// Page video borrows the web view's widget from the app window.
class AppWindowPlacement final : public PageVideoPresenter::WebViewPlacement {
public:
    // A null widget from WebViewHosting passes straight through, which the presenter takes as
    // "cannot borrow".
    GtkWidget* borrow(WebKit::WKWebView& webView) override { return WebViewHosting::borrow(webView); }
    void giveBack(WebKit::WKWebView& webView) override { WebViewHosting::giveBack(webView); }
    void showApp() override
    {
        // When the host has no app window, nothing is presented.
        if (GtkWindow* window = WebViewHosting::appWindow())
            gtk_window_present(window);
    }
};

Installed& installed()
{
    // Made on first call and shared by install, uninstall and the "pip" command; the command calls
    // installed() each time instead of capturing the state, so it sees whatever is installed when
    // it runs.
    static Installed state;
    return state;
}

Foundation::Value describe(const FloatingWindow& window)
{
    // Width and height are the widget's size in points; the pixel sizes come from the floating
    // window itself.
    GtkWidget* widget = GTK_WIDGET(window.window());
    auto position = window.screenPosition();
    Foundation::Value::Dictionary entry {
        { "width", std::int64_t(gtk_widget_get_width(widget)) },
        { "height", std::int64_t(gtk_widget_get_height(widget)) },
        { "pixelWidth", std::int64_t(window.pixelWidth()) },
        { "pixelHeight", std::int64_t(window.pixelHeight()) },
        { "keptAbove", window.isKeptAbove() },
        { "framesShown", std::int64_t(window.framesShown()) },
        { "hostsWebView", window.hostedWidget() != nullptr },
        { "barHeight", std::int64_t(window.barHeight()) },
    };
    // x and y are added only when the window reports a screen position.
    if (position) {
        entry.emplace("x", std::int64_t(position->first));
        entry.emplace("y", std::int64_t(position->second));
    }
    // Only after the first frame is drawn: the interval from creation to first paint, in seconds
    // as a double (0.25 for a quarter of a second).
    if (auto paint = window.firstPaint())
        entry.emplace("firstPaintSeconds", std::chrono::duration<double>(*paint - window.created()).count());
    return Foundation::Value(std::move(entry));
}

} // namespace

void install(GtkWindow* appWindow, UIKit::AutomationChannel* automation)
{
    auto& state = installed();
    state.windowHost = PictureInPictureWindowHost::install();
    // The lambda captures the raw window pointer and does nothing when it is null.
    state.windowHost->setBackToAppAction([appWindow] {
        if (appWindow)
            gtk_window_present(appWindow);
    });
    // The page's web view is borrowed from and given back to the app window through
    // AppWindowPlacement.
    state.pageVideo = PageVideoPresenter::create(std::make_shared<AppWindowPlacement>());
    WebKit::PictureInPicturePresenter::setShared(state.pageVideo);
    ImagePickerFileChooser::install(appWindow);
    ShareSheet::install(appWindow);
    // The automation channel is optional; without one, no "pip" command is registered.
    if (automation) {
        automation->registerCommand("pip", [](const UIKit::AutomationChannel::Request&) -> Foundation::Result<UIKit::AutomationChannel::Answer> {
            Foundation::Value::Array windows;
            if (auto& host = installed().windowHost)
                for (auto* window : host->windows())
                    windows.push_back(describe(*window));
            // The page video window, if there is one, follows the controller windows in the list.
            if (auto& pageVideo = installed().pageVideo; pageVideo && pageVideo->window())
                windows.push_back(describe(*pageVideo->window()));
            return UIKit::AutomationChannel::Answer { { "windows", std::move(windows) } };
        });
    }
}

void uninstall()
{
    auto& state = installed();
    // Clears the host only when one was installed.
    if (state.windowHost)
        AVKit::AVPictureInPictureController::setHost(nullptr);
    if (state.pageVideo) {
        // Ends any page video picture-in-picture as the close control does, moving a borrowed web
        // view back, before the presenter is unregistered and released.
        state.pageVideo->stop();
        WebKit::PictureInPicturePresenter::setShared(nullptr);
    }
    ImagePickerFileChooser::uninstall();
    ShareSheet::uninstall();
    // Releases both owners; a later "pip" command finds them empty and answers an empty list.
    state = {};
}

} // namespace Desktop::PictureInPictureServices

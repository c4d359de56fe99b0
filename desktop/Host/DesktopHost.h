// DesktopHost: runs the app in a GTK 4 window, with WebKitGTK behind its web
// views.
//
// `quillscope` picks this host when a display is there (X11 or Wayland) and
// --headless is not given; when GTK cannot open the display, the factory
// answers nothing and the app runs headless instead. The host:
//  - drives the main run loop from GLib's main context, so GTK, WebKit and
//    the app share one loop, and installs the WebKitGTK engine (persistent
//    storage below the app's data and cache directories), opened as a module
//    after the window's first frame;
//  - opens one window with the app's id and name (default 390 x 844 points,
//    at least 360 x 640, resizable) whose content is a HostView showing the
//    key UIWindow; UIScreen's bounds follow the window's size and its scale
//    follows the monitor's scale factor;
//  - routes pointer and keys through HostInput (UIKit's one input path);
//  - with --automation, offers the same automation commands as the headless
//    host on standard input (HostAutomationLoop.h, HostAutomationInput.h),
//    plus "frames" (what the window has drawn so far: frames, repaints,
//    repainted pixels and the last repainted areas). Without it standard
//    input is never read: the window stays whatever it is (a launcher's
//    /dev/null, the terminal of a shell that started the app in the background).
// Closing the window ends editing and then the app, as "quit", the end of
// standard input (with --automation), SIGINT and SIGTERM do. One window per
// data folder: a second launch on the same folder brings the first window
// forward and ends at once (SingleInstance.h).
//
// Main thread only.
#pragma once

#include "Host/HostInput.h"
#include "Host/HostView.h"
#include "Host/SingleInstance.h"
#include "UIKit/HostAutomationChannel.h"
#include "UIKit/HostPort.h"
#include "Foundation/Time.h"

#include <gtk/gtk.h>

#include <memory>

namespace Desktop {

class DesktopHost final : public UIKit::HostPort, private HostView::Client {
public:
    static constexpr int defaultWidth = 390, defaultHeight = 844;
    static constexpr int minimumWidth = 360, minimumHeight = 640;
    // How long the app's queued launch work waits for the window's first frame at most.
    static constexpr Foundation::Seconds firstFrameWait { 2 };

    // nullptr when GTK cannot open the display.
    static std::unique_ptr<DesktopHost> create(UIKit::HostOptions);
    ~DesktopHost() override;

    int run(UIKit::UIApplication&) override;
    void requestQuit(int status = 0);

    // The running desktop host, or nullptr (headless, tests).
    static DesktopHost* current();
    UIKit::AutomationChannel& automation() { return *m_channel; }
    HostView& hostView() { return *m_view; }
    GtkWindow* window() const { return m_window; }

private:
    explicit DesktopHost(UIKit::HostOptions);
    void openWindow();
    void registerCommands();
    void watchSignals();
    void paintFirstFrame();
    void showIcon();

    std::shared_ptr<UIKit::UIWindow> hostedWindow() override;
    void hostViewDidResize(UIKit::CGSize, int scale) override;

    UIKit::HostOptions m_options;
    std::unique_ptr<SingleInstance> m_instance;
    std::shared_ptr<UIKit::AutomationChannel> m_channel;
    GtkApplication* m_application { nullptr };
    GtkWindow* m_window { nullptr };
    std::unique_ptr<HostView> m_view;
    std::unique_ptr<HostInput> m_input;
    GSource* m_updateSource { nullptr };
    bool m_quit { false };
    int m_status { 0 };
};

} // namespace Desktop

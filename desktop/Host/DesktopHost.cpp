#include "Host/DesktopHost.h"

#include "PictureInPicture/PictureInPictureServices.h"

#include "AVFoundation/VideoPipeline.h"
#include "Foundation/Bundle.h"
#include "Foundation/Check.h"
#include "Foundation/Paths.h"
#include "Foundation/RunLoop.h"
#include "Services/DesktopMailComposer.h"
#include "Services/DesktopURLOpener.h"
#include "UIKit/HostAutomationInput.h"
#include "UIKit/HostAutomationInput.h"
#include "UIKit/HostAutomationLoop.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "WebKitGTK/WebKitGTKEngine.h"

#include <glib-unix.h>

#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace Desktop {

namespace {

DesktopHost* s_current = nullptr;

// The desktop host offers itself to UIApplicationMain.
const bool s_registered = [] {
    UIKit::HostPort::registerDesktopHost([](const UIKit::HostOptions& options) -> std::unique_ptr<UIKit::HostPort> {
        return DesktopHost::create(options);
    });
    return true;
}();

std::string infoText(const char* key, const char* fallback)
{
    auto* value = Foundation::Bundle::main().objectForInfoDictionaryKey(key);
    auto* text = value ? value->asString() : nullptr;
    return text && !text->empty() ? *text : fallback;
}

// Runs the host view's update once per turn of the main loop, before the
// loop sleeps: whatever the turn changed is drawn in the next frame. The
// source is never dispatched; it has the highest priority so that its
// prepare step runs on every turn.
struct UpdateSource {
    GSource source;
    DesktopHost* host;
};

GSourceFuncs s_updateFuncs = {
    [](GSource* source, gint* timeout) -> gboolean {
        *timeout = -1;
        reinterpret_cast<UpdateSource*>(source)->host->hostView().update();
        return FALSE;
    },
    [](GSource*) -> gboolean { return FALSE; },
    [](GSource*, GSourceFunc, gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
    nullptr, nullptr, nullptr,
};

// QUILLSCOPE_SOFTWARE_RENDERING=1: no GPU to use (Xvfb, virtual machines).
bool softwareRenderingRequested()
{
    const char* value = std::getenv("QUILLSCOPE_SOFTWARE_RENDERING");
    return value && *value == '1';
}

// Opens GTK's display. With software rendering GDK stays off OpenGL, so GTK
// draws its windows with its cairo renderer. The window's content is a picture
// our own cairo renderer made, and WebKit hands over its pages' pictures in
// memory when it renders without a GPU, so OpenGL would only copy them; under
// Mesa's software OpenGL (llvmpipe) it also cost, on a first launch measured
// under Xvfb (8 busy cores): about 0.8 s in gtk_init (EGL and GLX probed, LLVM
// loaded), 2 s in the window's realize (its GL context) and 0.5 s of shader
// compiles on the first frame, where the cairo renderer needs 0.07 s, 0.1 s and
// nothing. GTK 4.8 has no call for it: GDK reads GDK_DEBUG when gtk_init opens
// the display, and the variable is put back right after, so that processes
// started later (WebKit's, the desktop's mail and web handlers) do not inherit it.
bool initializeGTK(bool softwareRendering)
{
    if (gtk_is_initialized())
        return true;
    if (!softwareRendering)
        return gtk_init_check();
    std::optional<std::string> previous;
    if (const char* value = g_getenv("GDK_DEBUG"))
        previous = value;
    g_setenv("GDK_DEBUG", previous ? (*previous + ",gl-disable").c_str() : "gl-disable", TRUE);
    bool opened = gtk_init_check();
    if (previous)
        g_setenv("GDK_DEBUG", previous->c_str(), TRUE);
    else
        g_unsetenv("GDK_DEBUG");
    return opened;
}

// Asks the session bus for the accessibility bus, without waiting for the
// answer. GTK asks the same, and waits, when it makes the window (for screen
// readers); on a fresh session the first application to ask starts the
// accessibility bus (at-spi-bus-launcher and a bus daemon of its own, 0.1 to
// 0.3 s on a busy machine). Asked here, that start runs beside GTK's own
// set-up and the window's. The connection is the one GTK and GApplication use.
void askForAccessibilityBus()
{
    const char* gtkA11y = g_getenv("GTK_A11Y");
    if ((gtkA11y && g_str_equal(gtkA11y, "none")) || g_getenv("AT_SPI_BUS_ADDRESS"))
        return;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return;
    g_dbus_connection_call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        +[](GObject* connection, GAsyncResult* result, gpointer) {
            if (GVariant* address = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, nullptr))
                g_variant_unref(address);
        },
        nullptr);
    g_object_unref(bus);
}

// The WebKitGTK engine is a module of its own (quillscope-webkitgtk.so),
// opened after the window's first frame and before the app's queued launch
// work runs (its first screen may make web views; the launch steps before the
// first frame make none, and a page made before the engine is installed would
// get WebEngine's scripted stand-in). Loading WebKitGTK and what only it
// pulls in (JavaScriptCore, libsoup, flite, ...) is about two thirds of what
// the dynamic loader does for the app (180 of 281 million instructions), all
// of it before main() when the program links it. Installed, the module is in
// lib/quillscope beside bin/; in the build tree, where CMake put it.
std::string webEngineModulePath()
{
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        auto installed = executable.parent_path().parent_path() / "lib" / "quillscope" / "quillscope-webkitgtk.so";
        if (std::filesystem::exists(installed, error))
            return installed.string();
    }
    return QUILLSCOPE_WEBKITGTK_MODULE;
}

void installWebEngine(const WebKitGTKEngineOptions& options)
{
    auto path = webEngineModulePath();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        Foundation::fatalError("DesktopHost: cannot open the web engine: " + std::string(dlerror()));
    using Install = bool (*)(const WebKitGTKEngineOptions*);
    auto install = reinterpret_cast<Install>(dlsym(module, "quillscope_install_webkitgtk_engine"));
    QS_CHECK(install && install(&options), "DesktopHost: the WebKitGTK engine could not start");
}

Foundation::Value rectValue(const UIKit::CGRect& rect)
{
    return Foundation::Value::Array { rect.origin.x, rect.origin.y, rect.size.width, rect.size.height };
}

} // namespace

std::unique_ptr<DesktopHost> DesktopHost::create(UIKit::HostOptions options)
{
    UIKit::requireMainThread("DesktopHost.init");
    (void)s_registered;
    // The program's name is the app's id (the window's class on X11, its app
    // id on Wayland), set before anything else can take the command's name
    // for it: GStreamer's set-up, on a thread of its own, sets a name that is
    // still unset.
    g_set_prgname(infoText("CFBundleIdentifier", "org.quillscope.Quillscope").c_str());
    g_set_application_name(infoText("CFBundleDisplayName", "Quillscope").c_str());
    if (!initializeGTK(softwareRenderingRequested()))
        return nullptr;
    askForAccessibilityBus();
    return std::unique_ptr<DesktopHost>(new DesktopHost(std::move(options)));
}

DesktopHost::DesktopHost(UIKit::HostOptions options)
    : m_options(std::move(options))
    , m_channel(UIKit::AutomationChannel::create())
{
    // Mail and external addresses go to the desktop's own applications.
    MessageUI::MailComposerPort::install(Desktop::DesktopMailComposer::create());
    UIKit::OpenURLPort::install(Desktop::DesktopURLOpener::create());
    registerCommands();
}

DesktopHost::~DesktopHost()
{
    m_channel->close();
    if (m_updateSource) {
        g_source_destroy(m_updateSource);
        g_source_unref(m_updateSource);
    }
    m_input.reset();
    if (m_window)
        gtk_window_destroy(m_window);
    m_view.reset();
    if (m_application)
        g_object_unref(m_application);
    if (s_current == this)
        s_current = nullptr;
}

DesktopHost* DesktopHost::current()
{
    return s_current;
}

void DesktopHost::registerCommands()
{
    UIKit::registerLoopCommands(*m_channel, [this] { requestQuit(0); });
    UIKit::registerInputCommands(*m_channel);
    UIKit::registerInputCommands(*m_channel);

    m_channel->registerCommand("frames", [this](const UIKit::AutomationChannel::Request&) -> Foundation::Result<UIKit::AutomationChannel::Answer> {
        if (!m_view)
            return Foundation::Error::make("QuillscopeAutomation", 1, "the window is not open yet");
        const auto& statistics = m_view->statistics();
        Foundation::Value::Array damage;
        for (const auto& rect : statistics.lastDamage)
            damage.push_back(rectValue(rect));
        return UIKit::AutomationChannel::Answer {
            { "frames", std::int64_t(statistics.frames) },
            { "paints", std::int64_t(statistics.paints) },
            { "paintedPixels", std::int64_t(statistics.paintedPixels) },
            { "lastPaintedPixels", std::int64_t(statistics.lastPaintedPixels) },
            { "lastDamage", std::move(damage) },
            { "scale", std::int64_t(gtk_widget_get_scale_factor(m_view->widget())) },
        };
    });
}

void DesktopHost::requestQuit(int status)
{
    UIKit::requireMainThread("DesktopHost.requestQuit");
    if (m_quit)
        return;
    m_quit = true;
    m_status = status;
    Foundation::RunLoop::main().stop();
}

void DesktopHost::watchSignals()
{
    for (int signal : { SIGINT, SIGTERM }) {
        g_unix_signal_add(signal, +[](gpointer) -> gboolean {
            if (s_current)
                s_current->requestQuit(0);
            return G_SOURCE_CONTINUE;
        }, nullptr);
    }
}

std::shared_ptr<UIKit::UIWindow> DesktopHost::hostedWindow()
{
    return UIKit::UIWindow::keyWindow();
}

void DesktopHost::hostViewDidResize(UIKit::CGSize size, int scale)
{
    UIKit::UIScreen::main().overrideMetrics(size, scale, {});
    auto key = UIKit::UIWindow::keyWindow();
    std::vector<std::shared_ptr<UIKit::UIWindow>> windows;
    if (key) {
        if (auto scene = key->windowScene())
            windows = scene->windows();
        else
            windows.push_back(key);
    }
    for (const auto& window : windows) {
        window->setFrame(UIKit::CGRect::make(0, 0, size.width, size.height));
        window->layoutIfNeeded();
    }
}

void DesktopHost::openWindow()
{
    auto identifier = infoText("CFBundleIdentifier", "org.quillscope.Quillscope");
    auto name = infoText("CFBundleDisplayName", "Quillscope");

    // The window's application keeps the app's own id (the desktop file's);
    // the claim on the data folder is SingleInstance's.
    m_application = gtk_application_new(identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    g_application_register(G_APPLICATION(m_application), nullptr, nullptr);

    m_window = GTK_WINDOW(gtk_application_window_new(m_application));
    gtk_window_set_title(m_window, name.c_str());
    gtk_window_set_default_size(m_window, defaultWidth, defaultHeight);
    gtk_window_set_resizable(m_window, TRUE);

    m_view = std::make_unique<HostView>(static_cast<HostView::Client&>(*this));
    gtk_widget_set_size_request(m_view->widget(), minimumWidth, minimumHeight);
    gtk_window_set_child(m_window, m_view->widget());
    m_input = std::make_unique<HostInput>(m_view->widget(), [] { return UIKit::UIWindow::keyWindow(); });

    g_signal_connect(m_window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
        auto* host = static_cast<DesktopHost*>(self);
        // Closing the window ends editing first, as leaving the app does.
        if (auto window = UIKit::UIWindow::keyWindow())
            window->endEditing(true);
        host->requestQuit(0);
        return TRUE;
    }), this);

    m_updateSource = g_source_new(&s_updateFuncs, sizeof(UpdateSource));
    reinterpret_cast<UpdateSource*>(m_updateSource)->host = this;
    g_source_set_priority(m_updateSource, G_PRIORITY_HIGH - 10);
    g_source_set_name(m_updateSource, "[Quillscope] host view update");
    g_source_attach(m_updateSource, g_main_context_default());
}

void DesktopHost::showIcon()
{
    // After the first frame: looking the icon up loads the icon themes
    // (about 0.1 s on a busy machine), and the frame does not show it.
    // The icon ships with the app's resources, so it shows before (or
    // without) installation; later windows (picture-in-picture) take it too.
    auto identifier = infoText("CFBundleIdentifier", "org.quillscope.Quillscope");
    auto icons = (Foundation::Bundle::main().resourcePath() / "icons").string();
    gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), icons.c_str());
    gtk_window_set_default_icon_name(identifier.c_str());
    gtk_window_set_icon_name(m_window, identifier.c_str());
}

void DesktopHost::paintFirstFrame()
{
    // Launch has made the key window with the splash and queued the app's
    // start-up work on the main run loop: the remote configuration's answer
    // and with it the first screen (onboarding and its video, or the tab bar
    // and its web views), sign-in, the stored favourites. The window paints
    // the splash first; GLib's main context runs everything else (GTK, WebKit,
    // timers) meanwhile. A window that is not shown paints nothing, so the
    // app's work waits at most firstFrameWait for it.
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(m_window));
    if (!clock)
        return;
    struct Wait {
        HostView* view;
        bool painted { false };
        bool timedOut { false };
    } wait { m_view.get() };
    gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
        auto* wait = static_cast<Wait*>(data);
        wait->painted = wait->painted || wait->view->statistics().frames > 0;
    }), &wait);
    GSource* timeout = g_timeout_source_new(guint(firstFrameWait.count() * 1000));
    g_source_set_name(timeout, "[Quillscope] first frame wait");
    g_source_set_callback(timeout, +[](gpointer data) -> gboolean {
        static_cast<Wait*>(data)->timedOut = true;
        return G_SOURCE_REMOVE;
    }, &wait, nullptr);
    g_source_attach(timeout, g_main_context_default());

    auto& loop = Foundation::RunLoop::main();
    loop.setGLibDispatchHeld(true);
    while (!wait.painted && !wait.timedOut && !m_quit)
        g_main_context_iteration(g_main_context_default(), TRUE);
    loop.setGLibDispatchHeld(false);
    // The frame's drawing may still wait in the display connection's buffer:
    // on screen before the app's work, which can keep the loop busy a while.
    gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(m_window)));

    g_source_destroy(timeout);
    g_source_unref(timeout);
    g_signal_handler_disconnect(clock, handler);
}

int DesktopHost::run(UIKit::UIApplication& application)
{
    UIKit::requireMainThread("DesktopHost.run");
    QS_CHECK(Foundation::RunLoop::main().clockKind() == Foundation::ClockKind::Real,
        "DesktopHost: the desktop window runs on the real clock");
    // Before anything of the app runs: a second copy on this data folder
    // only brings the first one's window forward.
    auto dataFolder = Foundation::Paths::dataDirectory();
    m_instance = SingleInstance::claim(infoText("CFBundleIdentifier", "org.quillscope.Quillscope"), dataFolder, [this] {
        if (m_window)
            gtk_window_present(m_window);
    });
    if (!m_instance->isPrimary()) {
        std::fprintf(stderr, "Quillscope is already open on the data folder %s: its window was brought forward\n", dataFolder.c_str());
        return 0;
    }
    s_current = this;

    WebKitGTKEngineOptions engineOptions;
    if (softwareRenderingRequested())
        engineOptions.hardwareAcceleration = WebKitGTKEngineOptions::HardwareAcceleration::off;
    if (std::getenv("QUILLSCOPE_WEBKIT_CONSOLE"))
        engineOptions.consoleMessages = WebKitGTKEngineOptions::ConsoleMessages::printed;
    // GTK, the web engine and the app share GLib's main loop.
    Foundation::RunLoop::main().attachToGLibMainContext();
    watchSignals();

    // The screen is the window's content: no notch, no home indicator.
    int scale = 1;
    if (GListModel* monitors = gdk_display_get_monitors(gdk_display_get_default()); monitors && g_list_model_get_n_items(monitors) > 0) {
        auto* monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0));
        scale = gdk_monitor_get_scale_factor(monitor);
        g_object_unref(monitor);
    }
    UIKit::UIScreen::main().overrideMetrics(UIKit::CGSize { double(defaultWidth), double(defaultHeight) }, scale, {});

    openWindow();
    PictureInPictureServices::install(m_window, m_channel.get());
    launch(application);
    gtk_window_present(m_window);
    paintFirstFrame();
    installWebEngine(engineOptions);
    // Videos (onboarding's first) need GStreamer, whose set-up scans every
    // plug-in on a first launch (about a second of work, in a helper process
    // too). It starts after the first frame, on a thread of its own: started
    // beside the window's set-up it took CPU from it on a busy machine (first
    // frames 0.07 to 0.26 s later, medians of 5 launches, load average 14).
    AVFoundation::VideoPipeline::prepareInBackground();
    showIcon();

    if (m_options.readsAutomation(UIKit::AutomationInput::None))
        m_channel->startReading(0, [this] { requestQuit(0); });

    auto& loop = Foundation::RunLoop::main();
    while (!m_quit)
        loop.run();

    application.terminate();
    PictureInPictureServices::uninstall();
    m_channel->close();
    s_current = nullptr;
    return m_status;
}

} // namespace Desktop

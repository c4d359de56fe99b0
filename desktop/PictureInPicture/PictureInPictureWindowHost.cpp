/*
 * Runs picture-in-picture for AVPictureInPictureController on the desktop: each started controller
 * gets a Session that owns a FloatingWindow, fills it with frames from the controller's
 * sample-buffer layer, and turns the window's events into host calls back to the controller.
 * Sessions are held in m_sessions and found through a weak reference to their controller's owner,
 * never by address. Answers that cannot be given within the call (possible, failed start, stop
 * without a window) are queued on the main dispatch queue, so they arrive on a later turn. A
 * session whose window has hidden is taken out of the list, but it is destroyed only on a later
 * turn.
 */
#include "PictureInPicture/PictureInPictureWindowHost.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"

#include <algorithm>

namespace Desktop {

namespace {

// Takes the aspect ratio from the layer's current frame and falls back to 16:9 when there is no
// frame, no format or a zero side; for example, 1280×720 gives 1.777….
double aspectOf(const AVFoundation::AVSampleBufferDisplayLayer& layer)
{
    auto frame = layer.currentSampleBuffer();
    if (frame && frame->formatDescription()) {
        auto size = frame->formatDescription()->dimensions();
        if (size.width > 0 && size.height > 0)
            return double(size.width) / double(size.height);
    }
    return 16.0 / 9.0;
}

} // namespace

// One controller's window: opens it, feeds it the layer's frames and turns
// its events into the controller's host calls.
class PictureInPictureWindowHost::Session final : private FloatingWindow::Client {
public:
    // The initialisers depend on declaration order: m_window is built from m_layer's aspect, and
    // m_layer is declared before it. The controller must be alive here. The current frame is shown
    // before the window is presented, so the window does not open empty.
    Session(PictureInPictureWindowHost& host, const std::shared_ptr<AVKit::AVPictureInPictureController>& controller)
        : m_host(host)
        , m_controller(controller)
        , m_layer(controller->contentSource()->sampleBufferDisplayLayer())
        , m_window(*this, aspectOf(*m_layer))
    {
        m_window.showFrame(m_layer->currentSampleBuffer());
        // The observer captures this; m_frames is declared last, so it is destroyed first, before
        // the window and layer it uses.
        m_frames = m_layer->observeAcceptedFrameCount(Foundation::NSKeyValueObservingOptionNew, [this](const auto&) { frameArrived(); });
        m_window.present();
    }

    FloatingWindow& window() { return m_window; }
    void close() { m_window.close(); }
    // Whether this is `controller`'s window: the very object, even after it
    // has died (an address may be given to a new controller, a weak
    // reference's owner is not).
    bool isFor(const std::weak_ptr<const AVKit::AVPictureInPictureController>& controller) const
    {
        // Two weak references belong to the same owner when neither orders before the other. This
        // stays true after the owner has died, unlike comparing addresses.
        return !m_controller.owner_before(controller) && !controller.owner_before(m_controller);
    }
    bool controllerIsGone() const { return m_controller.expired(); }

private:
    // The aspect follows a frame only when the frame has valid dimensions; the frame is passed to
    // the window even when it is null or has no format.
    void frameArrived()
    {
        auto frame = m_layer->currentSampleBuffer();
        if (frame && frame->formatDescription()) {
            auto size = frame->formatDescription()->dimensions();
            if (size.width > 0 && size.height > 0)
                m_window.setAspect(double(size.width) / double(size.height));
        }
        m_window.showFrame(frame);
    }

    // The render size reported to the controller is the window's pixel size, narrowed to 32-bit.
    CoreMedia::CMVideoDimensions renderSize() const
    {
        return { std::int32_t(m_window.pixelWidth()), std::int32_t(m_window.pixelHeight()) };
    }

    // "Did start" waits for the window to be shown and drawn; when the controller has died by
    // then, nothing is sent.
    void floatingWindowDidShow(FloatingWindow&) override
    {
        if (auto controller = m_controller.lock())
            controller->hostDidStart(renderSize());
    }

    // The controller is locked before sessionEnded, so it stays alive for hostDidStop. That call
    // comes after the session has left m_sessions, so sessionFor no longer finds it. The session
    // itself lives on until the queued release in sessionEnded runs.
    void floatingWindowDidHide(FloatingWindow&) override
    {
        auto controller = m_controller.lock();
        m_frames.reset();
        m_host.sessionEnded(*this); // destroys this session
        if (controller)
            controller->hostDidStop();
    }

    void floatingWindowBackToApp(FloatingWindow&) override
    {
        // The host's back-to-app action runs before the controller is asked to restore.
        if (m_host.m_backToApp)
            m_host.m_backToApp();
        // A window outliving its controller (its screen was left while the
        // picture floated) has no one to restore: it just goes, as its close
        // control makes it go.
        if (auto controller = m_controller.lock())
            controller->hostRequestRestore();
        else
            m_window.close();
    }

    void floatingWindowClose(FloatingWindow&) override
    {
        // An active controller is stopped through the controller; otherwise the window is closed
        // directly, which ends the session through floatingWindowDidHide.
        if (auto controller = m_controller.lock(); controller && controller->isPictureInPictureActive())
            controller->stopPictureInPicture();
        else
            m_window.close();
    }

    void floatingWindowDidResize(FloatingWindow&, int width, int height) override
    {
        // Resizes are reported only once the window is shown, so sizes set while it opens never
        // reach the controller.
        if (auto controller = m_controller.lock(); controller && m_window.isShown())
            controller->hostDidResize({ std::int32_t(width), std::int32_t(height) });
    }

    PictureInPictureWindowHost& m_host;
    std::weak_ptr<AVKit::AVPictureInPictureController> m_controller;
    std::shared_ptr<AVFoundation::AVSampleBufferDisplayLayer> m_layer;
    FloatingWindow m_window;
    std::shared_ptr<Foundation::NSKeyValueObservation> m_frames;
};

std::shared_ptr<PictureInPictureWindowHost> PictureInPictureWindowHost::create()
{
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<PictureInPictureWindowHost>(new PictureInPictureWindowHost);
}

std::shared_ptr<PictureInPictureWindowHost> PictureInPictureWindowHost::install()
{
    auto host = create();
    AVKit::AVPictureInPictureController::setHost(host);
    return host;
}

PictureInPictureWindowHost::~PictureInPictureWindowHost() = default;

void PictureInPictureWindowHost::controllerCreated(const std::shared_ptr<AVKit::AVPictureInPictureController>& controller)
{
    // The queued task holds the controller weakly, so it does not keep the controller alive.
    // Picture-in-picture is possible when GTK is initialised and there is a default display.
    std::weak_ptr<AVKit::AVPictureInPictureController> weak = controller;
    Foundation::DispatchQueue::main().async([weak] {
        if (auto controller = weak.lock())
            controller->hostSetPossible(gtk_is_initialized() && gdk_display_get_default() != nullptr);
    });
}

void PictureInPictureWindowHost::start(const std::shared_ptr<AVKit::AVPictureInPictureController>& controller)
{
    // Without a display, the start fails on a later turn with AVKit's start-failed error; no
    // window or session is made.
    if (!gtk_is_initialized() || !gdk_display_get_default()) {
        std::weak_ptr<AVKit::AVPictureInPictureController> weak = controller;
        Foundation::DispatchQueue::main().async([weak] {
            if (auto controller = weak.lock())
                controller->hostDidFailToStart(Foundation::Error::make(AVKit::AVKitErrorDomain, AVKit::AVKitErrorPictureInPictureStartFailed,
                    "No display to show picture in picture on"));
        });
        return;
    }
    // Windows left over from controllers that went away are closed first:
    // nothing can stop them any more.
    std::weak_ptr<const AVKit::AVPictureInPictureController> identity = controller;
    // Sessions whose controller has died, and any earlier session for this same controller, are
    // destroyed before the new one is added, so each controller has at most one window.
    std::erase_if(m_sessions, [&](const auto& session) { return session->controllerIsGone() || session->isFor(identity); });
    m_sessions.push_back(std::make_unique<Session>(*this, controller));
}

PictureInPictureWindowHost::Session* PictureInPictureWindowHost::sessionFor(const AVKit::AVPictureInPictureController& controller) const
{
    // The lookup key is the controller's own weak reference, matched by owner through
    // Session::isFor.
    auto identity = controller.weak_from_this();
    auto found = std::find_if(m_sessions.begin(), m_sessions.end(), [&](const auto& session) { return session->isFor(identity); });
    return found == m_sessions.end() ? nullptr : found->get();
}

void PictureInPictureWindowHost::stop(const std::shared_ptr<AVKit::AVPictureInPictureController>& controller)
{
    auto* session = sessionFor(*controller);
    // A stop with no window still answers "did stop", but on a later turn.
    if (!session) {
        std::weak_ptr<AVKit::AVPictureInPictureController> weak = controller;
        Foundation::DispatchQueue::main().async([weak] {
            if (auto controller = weak.lock())
                controller->hostDidStop();
        });
        return;
    }
    // Closing the window leads to floatingWindowDidHide, which sends "did stop".
    session->close();
}

FloatingWindow* PictureInPictureWindowHost::windowFor(const AVKit::AVPictureInPictureController& controller) const
{
    auto* session = sessionFor(controller);
    return session ? &session->window() : nullptr;
}

std::vector<FloatingWindow*> PictureInPictureWindowHost::windows() const
{
    std::vector<FloatingWindow*> windows;
    // The pointers stay valid only while their sessions are in m_sessions.
    for (const auto& session : m_sessions)
        windows.push_back(&session->window());
    return windows;
}

void PictureInPictureWindowHost::sessionEnded(Session& session)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        if (it->get() == &session) {
            // Destroyed on the next turn: the window's own signal is still running.
            auto owned = std::shared_ptr<Session>(std::move(*it));
            m_sessions.erase(it);
            Foundation::DispatchQueue::main().async([owned] { });
            return;
        }
    }
}

} // namespace Desktop

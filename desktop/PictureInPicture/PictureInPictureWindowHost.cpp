#include "PictureInPicture/PictureInPictureWindowHost.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"

namespace Desktop {

namespace {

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
    Session(PictureInPictureWindowHost& host, const std::shared_ptr<AVKit::AVPictureInPictureController>& controller)
        : m_host(host)
        , m_controller(controller)
        , m_layer(controller->contentSource()->sampleBufferDisplayLayer())
        , m_window(*this, aspectOf(*m_layer))
    {
        m_window.showFrame(m_layer->currentSampleBuffer());
        m_frames = m_layer->observeAcceptedFrameCount(Foundation::NSKeyValueObservingOptionNew, [this](const auto&) { frameArrived(); });
        m_window.present();
    }

    FloatingWindow& window() { return m_window; }
    void close() { m_window.close(); }

private:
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

    CoreMedia::CMVideoDimensions renderSize() const
    {
        return { std::int32_t(m_window.pixelWidth()), std::int32_t(m_window.pixelHeight()) };
    }

    void floatingWindowDidShow(FloatingWindow&) override
    {
        if (auto controller = m_controller.lock())
            controller->hostDidStart(renderSize());
    }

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
        if (m_host.m_backToApp)
            m_host.m_backToApp();
        if (auto controller = m_controller.lock())
            controller->hostRequestRestore();
    }

    void floatingWindowClose(FloatingWindow&) override
    {
        if (auto controller = m_controller.lock(); controller && controller->isPictureInPictureActive())
            controller->stopPictureInPicture();
        else
            m_window.close();
    }

    void floatingWindowDidResize(FloatingWindow&, int width, int height) override
    {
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
    std::weak_ptr<AVKit::AVPictureInPictureController> weak = controller;
    Foundation::DispatchQueue::main().async([weak] {
        if (auto controller = weak.lock())
            controller->hostSetPossible(gtk_is_initialized() && gdk_display_get_default() != nullptr);
    });
}

void PictureInPictureWindowHost::start(const std::shared_ptr<AVKit::AVPictureInPictureController>& controller)
{
    if (!gtk_is_initialized() || !gdk_display_get_default()) {
        std::weak_ptr<AVKit::AVPictureInPictureController> weak = controller;
        Foundation::DispatchQueue::main().async([weak] {
            if (auto controller = weak.lock())
                controller->hostDidFailToStart(Foundation::Error::make(AVKit::AVKitErrorDomain, AVKit::AVKitErrorPictureInPictureStartFailed,
                    "No display to show picture in picture on"));
        });
        return;
    }
    // A window left over from a controller that went away is closed first.
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it->first == controller.get())
            it = m_sessions.erase(it);
        else
            ++it;
    }
    m_sessions.emplace(controller.get(), std::make_unique<Session>(*this, controller));
}

void PictureInPictureWindowHost::stop(const std::shared_ptr<AVKit::AVPictureInPictureController>& controller)
{
    auto it = m_sessions.find(controller.get());
    if (it == m_sessions.end()) {
        std::weak_ptr<AVKit::AVPictureInPictureController> weak = controller;
        Foundation::DispatchQueue::main().async([weak] {
            if (auto controller = weak.lock())
                controller->hostDidStop();
        });
        return;
    }
    it->second->close();
}

FloatingWindow* PictureInPictureWindowHost::windowFor(const AVKit::AVPictureInPictureController& controller) const
{
    auto it = m_sessions.find(&controller);
    return it == m_sessions.end() ? nullptr : &it->second->window();
}

std::vector<FloatingWindow*> PictureInPictureWindowHost::windows() const
{
    std::vector<FloatingWindow*> windows;
    for (const auto& [controller, session] : m_sessions)
        windows.push_back(&session->window());
    return windows;
}

void PictureInPictureWindowHost::sessionEnded(Session& session)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        if (it->second.get() == &session) {
            // Destroyed on the next turn: the window's own signal is still running.
            auto owned = std::shared_ptr<Session>(std::move(it->second));
            m_sessions.erase(it);
            Foundation::DispatchQueue::main().async([owned] { });
            return;
        }
    }
}

} // namespace Desktop

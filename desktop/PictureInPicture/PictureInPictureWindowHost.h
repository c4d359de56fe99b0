// PictureInPictureWindowHost: AVPictureInPictureController's host on the
// desktop. Starting picture-in-picture opens a FloatingWindow that shows the
// content source's sample-buffer layer: its current frame at once, then every
// frame the layer accepts.
//
// Timing and order, as the platform gives them: the controller tells its
// delegate "will start", the window opens, and "did start" (with the window's
// pixel size) follows once the window is on screen and drawn. Stopping: "will
// stop", the window goes, then "did stop". The window's back-to-the-app
// control asks the delegate to restore the app before the window goes, and
// brings the app's own window forward (setBackToAppAction); its close control
// (or the window manager's close) stops. A window resized by the user reports
// its new render size.
//
// PiP is supported on the desktop; it becomes possible for a controller one
// turn after it is made when a display is open, and a start without a display
// fails. One window per controller; a window whose controller has gone is
// closed when the next one starts, or by either of its controls. Main thread
// only; the host holds its controllers weakly.
#pragma once

#include "AVKit/AVPictureInPictureController.h"
#include "PictureInPicture/FloatingWindow.h"

#include <functional>
#include <memory>
#include <vector>

namespace Desktop {

class PictureInPictureWindowHost final : public AVKit::AVPictureInPictureHost, public std::enable_shared_from_this<PictureInPictureWindowHost> {
public:
    static std::shared_ptr<PictureInPictureWindowHost> create();
    // Makes a new host AVPictureInPictureController's host (needs GTK on a display).
    static std::shared_ptr<PictureInPictureWindowHost> install();
    ~PictureInPictureWindowHost() override;

    // What "back to the app" does beyond the delegate (the desktop host
    // presents its main window).
    void setBackToAppAction(std::function<void()> action) { m_backToApp = std::move(action); }

    bool isPictureInPictureSupported() const override { return true; }
    void controllerCreated(const std::shared_ptr<AVKit::AVPictureInPictureController>&) override;
    void start(const std::shared_ptr<AVKit::AVPictureInPictureController>&) override;
    void stop(const std::shared_ptr<AVKit::AVPictureInPictureController>&) override;

    // The window showing a controller's picture, if any (tests, benchmarks).
    FloatingWindow* windowFor(const AVKit::AVPictureInPictureController&) const;
    std::vector<FloatingWindow*> windows() const;

private:
    PictureInPictureWindowHost() = default;
    class Session;
    void sessionEnded(Session&);
    Session* sessionFor(const AVKit::AVPictureInPictureController&) const;

    // Each session knows its controller weakly; never keyed by address.
    std::vector<std::unique_ptr<Session>> m_sessions;
    std::function<void()> m_backToApp;
};

} // namespace Desktop

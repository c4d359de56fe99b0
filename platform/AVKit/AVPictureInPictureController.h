// AVPictureInPictureController: moves a sample-buffer display layer's
// picture into the system's floating picture-in-picture (PiP) window.
//
// The controller is made over a content source (the layer and a playback
// delegate that answers the window's questions: is it playing, what range
// can be sought, skip, render size). Starting and stopping go through the
// PiP host: the desktop host shows a floating window; the headless host
// (the default) reports PiP as supported, makes it possible one run-loop
// turn after a controller is made, and completes each start and stop one
// turn after it is asked. The delegate hears will/did start, will/did stop
// and failures; when the user goes back to the app from the window it hears
// will stop, then restore (and the window waits for its answer), then did
// stop. isPictureInPicturePossible is observable.
//
// Main thread only. The controller holds its delegate, the content source's
// playback delegate and its host callbacks weakly; the source holds the layer.
#pragma once

#include "AVFoundation/AVSampleBufferDisplayLayer.h"
#include "CoreMedia/CMFormatDescription.h"
#include "CoreMedia/CMTime.h"
#include "Foundation/Error.h"
#include "Foundation/KeyValueObservation.h"

#include <functional>
#include <memory>

namespace AVKit {

class AVPictureInPictureController;

inline constexpr const char* AVKitErrorDomain = "AVKitErrorDomain";
constexpr long AVKitErrorPictureInPictureStartFailed = -1001;

// Every method is optional; the defaults do nothing.
class AVPictureInPictureControllerDelegate {
public:
    virtual ~AVPictureInPictureControllerDelegate() = default;
    virtual void pictureInPictureControllerWillStartPictureInPicture(AVPictureInPictureController&) { }
    virtual void pictureInPictureControllerDidStartPictureInPicture(AVPictureInPictureController&) { }
    virtual void failedToStartPictureInPictureWithError(AVPictureInPictureController&, const Foundation::Error&) { }
    virtual void pictureInPictureControllerWillStopPictureInPicture(AVPictureInPictureController&) { }
    virtual void pictureInPictureControllerDidStopPictureInPicture(AVPictureInPictureController&) { }
    // The user asked the window to go back to the app: bring back the
    // interface the picture came from, then call the completion (true when
    // restored). The window closes after that. The default restores nothing
    // and answers true at once.
    virtual void restoreUserInterfaceForPictureInPictureStop(AVPictureInPictureController&, std::function<void(bool restored)> completionHandler)
    {
        completionHandler(true);
    }
};

// The questions the PiP window asks about sample-buffer content.
class AVPictureInPictureSampleBufferPlaybackDelegate {
public:
    virtual ~AVPictureInPictureSampleBufferPlaybackDelegate() = default;
    virtual void setPlaying(AVPictureInPictureController&, bool playing) = 0;
    virtual CoreMedia::CMTimeRange pictureInPictureControllerTimeRangeForPlayback(AVPictureInPictureController&) = 0;
    virtual bool pictureInPictureControllerIsPlaybackPaused(AVPictureInPictureController&) = 0;
    virtual void didTransitionToRenderSize(AVPictureInPictureController&, CoreMedia::CMVideoDimensions newRenderSize) = 0;
    virtual void skipByInterval(AVPictureInPictureController&, CoreMedia::CMTime skipInterval, std::function<void()> completionHandler) = 0;
};

class AVPictureInPictureControllerContentSource {
public:
    static std::shared_ptr<AVPictureInPictureControllerContentSource> create(
        std::shared_ptr<AVFoundation::AVSampleBufferDisplayLayer>, std::weak_ptr<AVPictureInPictureSampleBufferPlaybackDelegate>);

    const std::shared_ptr<AVFoundation::AVSampleBufferDisplayLayer>& sampleBufferDisplayLayer() const { return m_layer; }
    std::shared_ptr<AVPictureInPictureSampleBufferPlaybackDelegate> sampleBufferPlaybackDelegate() const { return m_playbackDelegate.lock(); }

private:
    AVPictureInPictureControllerContentSource() = default;
    std::shared_ptr<AVFoundation::AVSampleBufferDisplayLayer> m_layer;
    std::weak_ptr<AVPictureInPictureSampleBufferPlaybackDelegate> m_playbackDelegate;
};

// Where PiP windows come from. A host answers start/stop requests later, on
// the main thread, through the controller's host* methods.
class AVPictureInPictureHost {
public:
    virtual ~AVPictureInPictureHost() = default;
    virtual bool isPictureInPictureSupported() const = 0;
    // A controller was made; the host reports when PiP becomes possible.
    virtual void controllerCreated(const std::shared_ptr<AVPictureInPictureController>&) = 0;
    virtual void start(const std::shared_ptr<AVPictureInPictureController>&) = 0;
    virtual void stop(const std::shared_ptr<AVPictureInPictureController>&) = 0;
};

class AVPictureInPictureController : public std::enable_shared_from_this<AVPictureInPictureController> {
public:
    static bool isPictureInPictureSupported();
    static std::shared_ptr<AVPictureInPictureController> create(std::shared_ptr<AVPictureInPictureControllerContentSource>);
    ~AVPictureInPictureController();

    const std::shared_ptr<AVPictureInPictureControllerContentSource>& contentSource() const { return m_contentSource; }
    std::shared_ptr<AVPictureInPictureControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AVPictureInPictureControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    bool isPictureInPicturePossible() const { return m_possible.get(); }
    bool isPictureInPictureActive() const { return m_active; }
    std::shared_ptr<Foundation::NSKeyValueObservation> observeIsPictureInPicturePossible(
        unsigned options, std::function<void(AVPictureInPictureController&, const Foundation::KeyValueObservedChange<bool>&)>);

    // Asks the host to open the window. Not possible: the delegate hears a
    // failure. Already active or starting: nothing.
    void startPictureInPicture();
    // Asks the host to close the window; nothing when it is not active.
    void stopPictureInPicture();
    // Tells the window that the playback state changed (asks the playback delegate again).
    void invalidatePlaybackState();

    // The window's view of playback, as last asked of the playback delegate.
    struct PlaybackState {
        CoreMedia::CMTimeRange timeRange;
        bool paused { false };
    };
    std::optional<PlaybackState> lastPlaybackState() const { return m_playbackState; }

    // For hosts (and tests standing in for one).
    static void setHost(std::shared_ptr<AVPictureInPictureHost>);
    static std::shared_ptr<AVPictureInPictureHost> host();
    void hostSetPossible(bool);
    void hostDidStart(CoreMedia::CMVideoDimensions renderSize);
    void hostDidFailToStart(const Foundation::Error&);
    void hostDidStop();
    // The window's "back to the app" control: the stop that restores the app.
    void hostRequestRestore();
    void hostRequestSetPlaying(bool playing);
    void hostRequestSkip(CoreMedia::CMTime interval, std::function<void()> completion);
    void hostDidResize(CoreMedia::CMVideoDimensions renderSize);

private:
    AVPictureInPictureController() = default;
    enum class Phase { inactive, starting, active, stopping };

    std::shared_ptr<AVPictureInPictureControllerContentSource> m_contentSource;
    std::weak_ptr<AVPictureInPictureControllerDelegate> m_delegate;
    Foundation::ObservableProperty<bool> m_possible { false };
    Phase m_phase { Phase::inactive };
    bool m_active { false };
    std::optional<PlaybackState> m_playbackState;
};

} // namespace AVKit

/*
 * Implements the controller's phase machine (inactive, starting, active, stopping) and the single
 * host every controller reports to. Start and stop calls move the phase forward and ask the
 * current host; the host answers later through the host* methods, and each of those checks the
 * phase first, so late or repeated answers are dropped. m_active and the cached playback state
 * change only when a start is confirmed or a stop completes. Delegates are locked for each call,
 * so one that no longer exists is simply skipped.
 */
#include "AVKit/AVPictureInPictureController.h"

#include "AVKit/HeadlessPictureInPictureHost.h"
#include "Foundation/RunLoop.h"

namespace AVKit {

namespace {

// QS_CHECK stops the program, naming the entry point, when it is reached off the main thread; the
// controller's methods call it first, so the phase, the flags and the observers are only touched
// from one thread.
void requireMainThread(const char* entryPoint)
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), std::string("AVPictureInPictureController::") + entryPoint + " off the main thread");
}

// One host is shared by all controllers and is headless until setHost replaces it. It is a
// function-local static, so it is built on first use, and the reference it returns lets setHost
// assign it in place.
std::shared_ptr<AVPictureInPictureHost>& currentHost()
{
    static std::shared_ptr<AVPictureInPictureHost> host = std::make_shared<HeadlessPictureInPictureHost>();
    return host;
}

} // namespace

// The constructor is private, so make_shared cannot reach it; the source is built with new and
// filled in here.
std::shared_ptr<AVPictureInPictureControllerContentSource> AVPictureInPictureControllerContentSource::create(
    std::shared_ptr<AVFoundation::AVSampleBufferDisplayLayer> layer, std::weak_ptr<AVPictureInPictureSampleBufferPlaybackDelegate> playbackDelegate)
{
    auto source = std::shared_ptr<AVPictureInPictureControllerContentSource>(new AVPictureInPictureControllerContentSource);
    source->m_layer = std::move(layer);
    source->m_playbackDelegate = std::move(playbackDelegate);
    return source;
}

void AVPictureInPictureController::setHost(std::shared_ptr<AVPictureInPictureHost> host)
{
    // A null host falls back to a fresh headless host, so currentHost() never yields null and the
    // calls made through it need no check.
    currentHost() = host ? std::move(host) : std::make_shared<HeadlessPictureInPictureHost>();
}

std::shared_ptr<AVPictureInPictureHost> AVPictureInPictureController::host()
{
    return currentHost();
}

bool AVPictureInPictureController::isPictureInPictureSupported()
{
    return currentHost()->isPictureInPictureSupported();
}

std::shared_ptr<AVPictureInPictureController> AVPictureInPictureController::create(std::shared_ptr<AVPictureInPictureControllerContentSource> source)
{
    requireMainThread("create");
    QS_CHECK(source && source->sampleBufferDisplayLayer(), "AVPictureInPictureController needs a content source with a layer");
    auto controller = std::shared_ptr<AVPictureInPictureController>(new AVPictureInPictureController);
    controller->m_contentSource = std::move(source);
    // Only a supporting host hears about the controller. Otherwise nothing calls hostSetPossible,
    // m_possible stays false, and every start reports a failure to the delegate.
    if (isPictureInPictureSupported())
        currentHost()->controllerCreated(controller);
    return controller;
}

AVPictureInPictureController::~AVPictureInPictureController() = default;

std::shared_ptr<Foundation::NSKeyValueObservation> AVPictureInPictureController::observeIsPictureInPicturePossible(
    unsigned options, std::function<void(AVPictureInPictureController&, const Foundation::KeyValueObservedChange<bool>&)> handler)
{
    requireMainThread("observe");
    // The observer holds the controller weakly, so an observation that outlives the controller
    // does not keep it alive; its handler just stops firing.
    std::weak_ptr<AVPictureInPictureController> weak = weak_from_this();
    return m_possible.observe(options, [weak, handler = std::move(handler)](const Foundation::KeyValueObservedChange<bool>& change) {
        if (auto controller = weak.lock())
            handler(*controller, change);
    });
}

void AVPictureInPictureController::startPictureInPicture()
{
    requireMainThread("startPictureInPicture");
    // Only an inactive controller starts: a second call while starting, active or stopping is
    // silently ignored.
    if (m_phase != Phase::inactive)
        return;
    if (!isPictureInPicturePossible()) {
        if (auto delegate = m_delegate.lock())
            delegate->failedToStartPictureInPictureWithError(*this,
                Foundation::Error::make(AVKitErrorDomain, AVKitErrorPictureInPictureStartFailed, "Picture in picture is not possible now"));
        return;
    }
    // The phase is set before the delegate and the host hear of it. A host that answers inside
    // start() then finds hostDidStart accepted, and a start called again from the delegate's
    // callback is ignored.
    m_phase = Phase::starting;
    if (auto delegate = m_delegate.lock())
        delegate->pictureInPictureControllerWillStartPictureInPicture(*this);
    currentHost()->start(shared_from_this());
}

void AVPictureInPictureController::stopPictureInPicture()
{
    requireMainThread("stopPictureInPicture");
    // A stop asked while the start is still pending is dropped, so a caller must wait for did
    // start before stopping.
    if (m_phase != Phase::active)
        return;
    m_phase = Phase::stopping;
    if (auto delegate = m_delegate.lock())
        delegate->pictureInPictureControllerWillStopPictureInPicture(*this);
    currentHost()->stop(shared_from_this());
}

void AVPictureInPictureController::hostRequestRestore()
{
    requireMainThread("hostRequestRestore");
    if (m_phase != Phase::active)
        return;
    // This is the same transition as stopPictureInPicture, except that the host is asked to close
    // only when the delegate's restore completion runs.
    m_phase = Phase::stopping;
    auto delegate = m_delegate.lock();
    if (delegate)
        delegate->pictureInPictureControllerWillStopPictureInPicture(*this);
    std::weak_ptr<AVPictureInPictureController> weak = weak_from_this();
    // The completion ignores its restored flag and closes the window either way. It holds the
    // controller weakly and requires the phase to still be stopping, so a completion that runs
    // twice, or after hostDidStop already made the controller inactive, does nothing.
    auto closeWindow = [weak](bool) {
        if (auto controller = weak.lock(); controller && controller->m_phase == Phase::stopping)
            currentHost()->stop(controller);
    };
    if (delegate)
        delegate->restoreUserInterfaceForPictureInPictureStop(*this, closeWindow);
    else
        closeWindow(true);
}

void AVPictureInPictureController::invalidatePlaybackState()
{
    requireMainThread("invalidatePlaybackState");
    // Outside an active window there is nothing to refresh, and the cached state stays empty
    // because hostDidStop clears it.
    if (!m_active)
        return;
    if (auto playback = m_contentSource->sampleBufferPlaybackDelegate()) {
        PlaybackState state;
        state.timeRange = playback->pictureInPictureControllerTimeRangeForPlayback(*this);
        state.paused = playback->pictureInPictureControllerIsPlaybackPaused(*this);
        // The state is replaced only while the playback delegate is alive; otherwise the last
        // state asked for is kept.
        m_playbackState = state;
    }
}

void AVPictureInPictureController::hostSetPossible(bool possible)
{
    requireMainThread("hostSetPossible");
    m_possible.set(possible);
}

void AVPictureInPictureController::hostDidStart(CoreMedia::CMVideoDimensions renderSize)
{
    requireMainThread("hostDidStart");
    // The start is accepted only while starting, so a duplicate answer, or one that arrives after
    // the phase has moved on, is dropped.
    if (m_phase != Phase::starting)
        return;
    m_phase = Phase::active;
    // m_active is set before the refresh because invalidatePlaybackState returns early without it.
    // As a result, the delegate hears did start with lastPlaybackState already filled.
    m_active = true;
    if (auto playback = m_contentSource->sampleBufferPlaybackDelegate())
        playback->didTransitionToRenderSize(*this, renderSize);
    invalidatePlaybackState();
    if (auto delegate = m_delegate.lock())
        delegate->pictureInPictureControllerDidStartPictureInPicture(*this);
}

void AVPictureInPictureController::hostDidFailToStart(const Foundation::Error& error)
{
    requireMainThread("hostDidFailToStart");
    if (m_phase != Phase::starting)
        return;
    // A failed start returns to inactive so that a later startPictureInPicture can try again;
    // m_active was never set.
    m_phase = Phase::inactive;
    if (auto delegate = m_delegate.lock())
        delegate->failedToStartPictureInPictureWithError(*this, error);
}

void AVPictureInPictureController::hostDidStop()
{
    requireMainThread("hostDidStop");
    // A stop completes from stopping, or straight from active, so a host may close the window
    // without a stop request. A stop while starting or inactive is ignored.
    if (m_phase != Phase::stopping && m_phase != Phase::active)
        return;
    m_phase = Phase::inactive;
    m_active = false;
    m_playbackState.reset();
    if (auto delegate = m_delegate.lock())
        delegate->pictureInPictureControllerDidStopPictureInPicture(*this);
}

void AVPictureInPictureController::hostRequestSetPlaying(bool playing)
{
    requireMainThread("hostRequestSetPlaying");
    // Play and pause are forwarded in any phase. The refresh that follows only has an effect while
    // the window is active.
    if (auto playback = m_contentSource->sampleBufferPlaybackDelegate()) {
        playback->setPlaying(*this, playing);
        invalidatePlaybackState();
    }
}

void AVPictureInPictureController::hostRequestSkip(CoreMedia::CMTime interval, std::function<void()> completion)
{
    requireMainThread("hostRequestSkip");
    // With no playback delegate left, the completion still runs, so the host waiting on it gets an
    // answer.
    if (auto playback = m_contentSource->sampleBufferPlaybackDelegate())
        playback->skipByInterval(*this, interval, std::move(completion));
    else if (completion)
        completion();
}

void AVPictureInPictureController::hostDidResize(CoreMedia::CMVideoDimensions renderSize)
{
    requireMainThread("hostDidResize");
    // Sizes that arrive before the start is confirmed or after the stop are dropped; the first
    // size reaches the playback delegate through hostDidStart.
    if (!m_active)
        return;
    if (auto playback = m_contentSource->sampleBufferPlaybackDelegate())
        playback->didTransitionToRenderSize(*this, renderSize);
}

} // namespace AVKit

// BasePipViewController: the shared part of the PiP screen.
//
// It owns the screen's frame engine (VideoProvider), sets the audio session
// up for movie playback, installs the back button, builds the picture-in-
// picture controller over the engine's sample-buffer layer once the screen
// has appeared, enables the start button as soon as PiP is possible, and
// starts or stops PiP on toggle(). Its delegate methods answer the PiP
// window (a live stream: no seek range, never paused) and each prints its
// own signature.
//
// Main thread only. Subclasses supply the button (startButton) and place the
// engine's layer in their preview.
#pragma once

#include "AVKit/AVPictureInPictureController.h"
#include "PiP/PiPType.h"
#include "PiP/VideoProvider.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIViewController.h"

#include <memory>

namespace Quillscope {

class BasePipViewController : public UIKit::UIViewController,
                              public AVKit::AVPictureInPictureSampleBufferPlaybackDelegate,
                              public AVKit::AVPictureInPictureControllerDelegate {
public:
    ~BasePipViewController() override;

    const std::shared_ptr<VideoProvider>& pipContent() const { return m_pipContent; }
    const std::shared_ptr<AVKit::AVPictureInPictureController>& pipController() const { return m_pipController; }
    const std::shared_ptr<UIKit::UIButton>& startButton() const { return m_startButton; }
    void setStartButton(std::shared_ptr<UIKit::UIButton> button) { m_startButton = std::move(button); }

    // Set by the screen that pushes this one, before the view loads.
    PiPType pipType { PiPType::watch };

    // Builds the PiP controller; nothing where PiP is not supported.
    virtual void setupPictureInPicture();
    // Starts PiP when it is not active, stops it when it is (the button's action).
    virtual void toggle();
    void backPressed();

    void viewDidLoad() override;

    // The sample-buffer playback delegate.
    void setPlaying(AVKit::AVPictureInPictureController&, bool playing) override;
    CoreMedia::CMTimeRange pictureInPictureControllerTimeRangeForPlayback(AVKit::AVPictureInPictureController&) override;
    bool pictureInPictureControllerIsPlaybackPaused(AVKit::AVPictureInPictureController&) override;
    void didTransitionToRenderSize(AVKit::AVPictureInPictureController&, CoreMedia::CMVideoDimensions newRenderSize) override;
    void skipByInterval(AVKit::AVPictureInPictureController&, CoreMedia::CMTime skipInterval, std::function<void()> completionHandler) override;
    // The controller delegate.
    void failedToStartPictureInPictureWithError(AVKit::AVPictureInPictureController&, const Foundation::Error&) override;
    void pictureInPictureControllerWillStartPictureInPicture(AVKit::AVPictureInPictureController&) override;
    void pictureInPictureControllerWillStopPictureInPicture(AVKit::AVPictureInPictureController&) override;

protected:
    BasePipViewController();

private:
    std::shared_ptr<VideoProvider> m_pipContent;
    std::shared_ptr<AVKit::AVPictureInPictureController> m_pipController;
    std::shared_ptr<Foundation::NSKeyValueObservation> m_pipPossibleObservation;
    std::shared_ptr<UIKit::UIButton> m_startButton;
};

} // namespace Quillscope

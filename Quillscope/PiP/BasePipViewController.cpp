/*
 * Shared controller behind the PiP screens. When the view loads it owns the frame engine, sets the
 * audio session for movie playback and installs the back button. After a subclass hands over its
 * start button and shows the engine's layer, setupPictureInPicture builds the PiP controller over
 * that sample-buffer layer, with this object as both delegates, and a key-value observation
 * enables the button once PiP is possible. toggle then starts or stops PiP, and each start of a
 * timer window resets its clock.
 */
#include "PiP/BasePipViewController.h"

#include "AVFoundation/AVAudioSession.h"
#include "Foundation/Check.h"
#include "Foundation/Console.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"

namespace Quillscope {

namespace {

// The selector strings used by the back button and by the subclass's start button must match the
// action names registered here. Renaming only one side leaves the tap unhandled.
const UIKit::ClassRegistration<BasePipViewController, UIKit::UIViewController> basePipViewControllerRegistration("BasePipViewController",
    [](UIKit::ClassBuilder<BasePipViewController>& c) {
        c.action("toggle", &BasePipViewController::toggle).action("backPressed", &BasePipViewController::backPressed);
    });

} // namespace

// The engine exists from construction, so other screens can set its type or photo before this
// screen's view loads, as the tools screen does for the photo.
BasePipViewController::BasePipViewController()
    : m_pipContent(VideoProvider::create())
{
}

BasePipViewController::~BasePipViewController() = default;

void BasePipViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();

    // The screen has no other path without audio: a failure is only logged.
    auto& session = AVFoundation::AVAudioSession::sharedInstance();
    if (auto result = session.setCategory(AVFoundation::AVAudioSessionCategory::playback, AVFoundation::AVAudioSessionMode::moviePlayback); !result)
        Foundation::systemLog("AVAudioSession category not set: " + result.error().localizedDescription());
    if (auto result = session.setActive(AVFoundation::Activation::Yes); !result)
        Foundation::systemLog("AVAudioSession not activated: " + result.error().localizedDescription());

    auto backImage = UIKit::UIImage::named("bttn_nav_back");
    QS_CHECK(backImage, "The image \"bttn_nav_back\" is missing from the app's resources");
    navigationItem()->setLeftBarButtonItem(UIKit::UIBarButtonItem::create(backImage, UIKit::UIBarButtonItem::Style::plain,
        sharedAs<BasePipViewController>(), UIKit::Selector("backPressed")));
}

void BasePipViewController::setupPictureInPicture()
{
    // Where PiP is unsupported, m_pipController stays null, so toggle does nothing and this code
    // never enables the start button.
    if (!AVKit::AVPictureInPictureController::isPictureInPictureSupported())
        return;
    auto self = sharedAs<BasePipViewController>();
    auto source = AVKit::AVPictureInPictureControllerContentSource::create(m_pipContent->bufferDisplayLayer,
        std::static_pointer_cast<AVKit::AVPictureInPictureSampleBufferPlaybackDelegate>(self));
    m_pipController = AVKit::AVPictureInPictureController::create(source);
    m_pipController->setDelegate(std::static_pointer_cast<AVKit::AVPictureInPictureControllerDelegate>(self));

    // This controller owns the observation, so the closure holds it only weakly; a strong capture
    // would keep the screen alive through its own observation.
    std::weak_ptr<BasePipViewController> weakSelf = self;
    // With the Initial option the closure also runs at once with the current value, so the
    // subclass must set the start button before calling this method.
    m_pipPossibleObservation = m_pipController->observeIsPictureInPicturePossible(
        Foundation::NSKeyValueObservingOptionNew | Foundation::NSKeyValueObservingOptionInitial,
        [weakSelf](AVKit::AVPictureInPictureController&, const Foundation::KeyValueObservedChange<bool>& change) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // Only ever enables: a report that PiP is not possible leaves the button as it is.
            if (change.newValue && *change.newValue) {
                QS_CHECK(self->m_startButton, "BasePipViewController: the start button was not set");
                self->m_startButton->setEnabled(true);
            }
        });
}

void BasePipViewController::toggle()
{
    // Before setupPictureInPicture has run, or where PiP is unsupported, a tap does nothing.
    if (!m_pipController)
        return;
    if (m_pipController->isPictureInPictureActive()) {
        m_pipController->stopPictureInPicture();
        return;
    }
    m_pipController->startPictureInPicture();
    // Each start of a timer window sets a fresh start date, so the count begins again from zero.
    // Stopping leaves the date as it is.
    if (pipType == PiPType::timer)
        m_pipContent->startTimerDate = Foundation::Date::now();
}

void BasePipViewController::backPressed()
{
    if (auto navigation = navigationController())
        navigation->popViewController(UIKit::Animated::Yes);
}

void BasePipViewController::setPlaying(AVKit::AVPictureInPictureController&, bool)
{
    Foundation::print("pictureInPictureController(_:setPlaying:)");
}

// An infinite range on both sides tells the PiP window the content is live, with no seekable
// range.
CoreMedia::CMTimeRange BasePipViewController::pictureInPictureControllerTimeRangeForPlayback(AVKit::AVPictureInPictureController&)
{
    Foundation::print("pictureInPictureControllerTimeRangeForPlayback(_:)");
    return CoreMedia::CMTimeRangeMake(CoreMedia::kCMTimeNegativeInfinity, CoreMedia::kCMTimePositiveInfinity);
}

// Always false, so the window treats the content as playing; setPlaying only prints and changes
// nothing.
bool BasePipViewController::pictureInPictureControllerIsPlaybackPaused(AVKit::AVPictureInPictureController&)
{
    Foundation::print("pictureInPictureControllerIsPlaybackPaused(_:)");
    return false;
}

void BasePipViewController::didTransitionToRenderSize(AVKit::AVPictureInPictureController&, CoreMedia::CMVideoDimensions newRenderSize)
{
    Foundation::print("pictureInPictureController(_:didTransitionToRenderSize:)");
    Foundation::print("CMVideoDimensions(width: " + std::to_string(newRenderSize.width) + ", height: " + std::to_string(newRenderSize.height) + ")");
}

void BasePipViewController::skipByInterval(AVKit::AVPictureInPictureController&, CoreMedia::CMTime, std::function<void()> completionHandler)
{
    Foundation::print("pictureInPictureController(_:skipByInterval:completion:)");
    // No skip takes place; the completion runs at once so the window does not wait on it.
    if (completionHandler)
        completionHandler();
}

void BasePipViewController::failedToStartPictureInPictureWithError(AVKit::AVPictureInPictureController&, const Foundation::Error& error)
{
    Foundation::print("pictureInPictureController(_:failedToStartPictureInPictureWithError:)");
    Foundation::print("pip error: " + error.localizedDescription());
}

void BasePipViewController::pictureInPictureControllerWillStartPictureInPicture(AVKit::AVPictureInPictureController&)
{
    Foundation::print("pictureInPictureControllerWillStartPictureInPicture(_:)");
}

void BasePipViewController::pictureInPictureControllerWillStopPictureInPicture(AVKit::AVPictureInPictureController&)
{
    Foundation::print("pictureInPictureControllerWillStopPictureInPicture(_:)");
}

} // namespace Quillscope

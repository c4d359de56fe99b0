/*
 * Plays a page's bundled .mov file as a muted, endless, aspect-filling background behind the
 * SwiftUI content. makeUIView looks the file up in the main bundle and makes a LoopingVideoView.
 * play then builds the player and its layer, plus two observations: one rewinds and restarts at
 * the end of the item, the other removes the layer if the item fails. layoutSubviews keeps the
 * layer sized to the window, and automationProperties reports the file and its frame count. A
 * missing file leaves an empty view.
 */
#include "Onboarding/VideoBackgroundView.h"

#include "AVFoundation/AVPlayer.h"
#include "AVFoundation/AVPlayerLayer.h"
#include "CoreMedia/CMTime.h"
#include "Foundation/Bundle.h"
#include "Foundation/Console.h"
#include "Foundation/NotificationCenter.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace Quillscope {

namespace {

// The background's UIKit view: it keeps the loop observation and the
// player's status observation for as long as it lives, and ends them with it.
class LoopingVideoView final : public UIKit::UIView {
public:
    static std::shared_ptr<LoopingVideoView> create() { return std::shared_ptr<LoopingVideoView>(new LoopingVideoView); }

    ~LoopingVideoView() override
    {
        // Only a view whose play ran holds a loop token; the status observation ends when its
        // pointer is released along with the view.
        if (m_loopObserver)
            Foundation::NotificationCenter::defaultCenter().removeObserver(m_loopObserver);
    }

    void play(const std::filesystem::path& file)
    {
        auto player = AVFoundation::AVPlayer::create(Foundation::URL::fileURLWithPath(file));
        auto playerLayer = AVFoundation::AVPlayerLayer::playerLayerWithPlayer(player);
        playerLayer->setVideoGravity(AVFoundation::AVLayerVideoGravity::resizeAspectFill);
        // The screen's bounds serve until the view is in a window; layoutSubviews resizes the
        // layer from then on.
        playerLayer->setFrame(UIKit::UIScreen::main().bounds());
        layer()->addSublayer(playerLayer);
        player->play();
        player->setMuted(true);
        // With no action at the end of the item, the player stays at the end; the notification
        // handler below does the rewind.
        player->setActionAtItemEnd(AVFoundation::AVPlayerActionAtItemEnd::none);

        // The loop holds the player weakly: the layer tree owns it.
        std::weak_ptr<AVFoundation::AVPlayer> weakPlayer = player;
        // Observes only this player's item, on the main queue; seeking to zero and playing again
        // makes the loop.
        m_loopObserver = Foundation::NotificationCenter::defaultCenter().addObserver(AVFoundation::AVPlayerItemDidPlayToEndTimeNotification,
            player->currentItem(), &Foundation::OperationQueue::main(), [weakPlayer](const Foundation::Notification&) {
                if (auto player = weakPlayer.lock()) {
                    player->seekToTime(CoreMedia::kCMTimeZero);
                    player->play();
                }
            });
        std::weak_ptr<AVFoundation::AVPlayerLayer> weakLayer = playerLayer;
        m_statusObservation = player->currentItem()->observeStatus(Foundation::NSKeyValueObservingOptionNew,
            [file, weakLayer](AVFoundation::AVPlayerItem& item, const auto& change) {
                // Only a change to failed matters; every other status is ignored.
                if (change.newValue != AVFoundation::AVPlayerItemStatus::failed)
                    return;
                Foundation::systemLog("VideoBackgroundView: the video " + file.string() + " cannot be played ("
                    + (item.error() ? item.error()->localizedDescription() : std::string("unknown error")) + "); the page shows without it");
                // Nothing to show: let the player and its pipeline go now.
                if (auto failed = weakLayer.lock())
                    failed->removeFromSuperlayer();
            });
    }

    // The video covers the whole window (the screen at first), wherever the
    // view itself sits and however the window is resized later.
    void layoutSubviews() override
    {
        UIView::layoutSubviews();
        auto whole = window();
        if (!whole)
            return;
        for (auto& sublayer : layer()->sublayers()) {
            // Only player layers are resized, and other sublayers keep their frames.
            // convertRectFrom maps the window's bounds into this view's coordinates: a view 100
            // points down the window gets a layer frame starting at y = -100.
            if (std::dynamic_pointer_cast<AVFoundation::AVPlayerLayer>(sublayer))
                sublayer->setFrame(convertRectFrom(whole->bounds(), whole.get()));
        }
    }

    void automationProperties(Foundation::Value::Dictionary& into) const override
    {
        UIView::automationProperties(into);
        for (auto& sublayer : layer()->sublayers()) {
            // A player layer without a player adds nothing; if there are several player layers,
            // the last one's values stay.
            if (auto playerLayer = std::dynamic_pointer_cast<AVFoundation::AVPlayerLayer>(sublayer); playerLayer && playerLayer->player()) {
                into["video"] = playerLayer->player()->currentItem()->url().path();
                into["videoFrames"] = long(playerLayer->player()->currentItem()->frameCount());
            }
        }
    }

private:
    // Starts with a zero frame; SwiftUI gives it its size.
    LoopingVideoView() : UIView(CoreGraphics::CGRect::zero()) { }

    Foundation::NotificationCenter::ObserverToken m_loopObserver;
    std::shared_ptr<Foundation::NSKeyValueObservation> m_statusObservation;
};

} // namespace

std::shared_ptr<UIKit::UIView> VideoBackgroundView::makeUIView(SwiftUI::UIViewRepresentableContext&) const
{
    auto view = LoopingVideoView::create();
    // nullopt when the bundle has no resource of that name and type.
    auto path = Foundation::Bundle::main().path(videoName, "mov");
    if (!path) {
        Foundation::systemLog("VideoBackgroundView: no video " + videoName + ".mov in the app's resources; the page shows without it");
        return view;
    }
    // The returned view is already playing.
    view->play(*path);
    return view;
}

} // namespace Quillscope

// AVPlayerLayer: a layer that shows its player's video.
//
// Its contents are the newest frame of the player's current item, drawn into
// the layer's bounds by the video gravity (resizeAspect by default;
// resizeAspectFill fills the layer and crops what overflows). Before the
// first frame, or without a player, it shows nothing.
//
// Main thread only. The layer holds its player strongly.
#pragma once

#include "AVFoundation/AVPlayer.h"
#include "AVFoundation/AVSampleBufferDisplayLayer.h"
#include "QuartzCore/CALayer.h"

#include <memory>

namespace AVFoundation {

class AVPlayerLayer : public QuartzCore::CALayer {
public:
    static std::shared_ptr<AVPlayerLayer> playerLayerWithPlayer(std::shared_ptr<AVPlayer>);

    const std::shared_ptr<AVPlayer>& player() const { return m_player; }
    void setPlayer(std::shared_ptr<AVPlayer> player) { m_player = std::move(player); }
    AVLayerVideoGravity videoGravity() const { return m_gravity; }
    void setVideoGravity(AVLayerVideoGravity gravity) { m_gravity = gravity; }

    // The frame shown now, if any; ready for display once there is one.
    CoreGraphics::CGImageRef contents() const;
    bool isReadyForDisplay() const { return contents() != nullptr; }

    void drawInContext(CoreGraphics::CGContext&) const override;

private:
    AVPlayerLayer() = default;

    std::shared_ptr<AVPlayer> m_player;
    AVLayerVideoGravity m_gravity { AVLayerVideoGravity::resizeAspect };
};

} // namespace AVFoundation

/*
 * Shows the newest frame of its player's current item. It draws by the layer's gravity through
 * AVSampleBufferDisplayLayer's shared routine, and draws nothing until a frame exists.
 */
#include "AVFoundation/AVPlayerLayer.h"

namespace AVFoundation {

std::shared_ptr<AVPlayerLayer> AVPlayerLayer::playerLayerWithPlayer(std::shared_ptr<AVPlayer> player)
{
    auto layer = std::shared_ptr<AVPlayerLayer>(new AVPlayerLayer);
    layer->m_player = std::move(player);
    return layer;
}

CoreGraphics::CGImageRef AVPlayerLayer::contents() const
{
    if (!m_player || !m_player->currentItem())
        return nullptr;
    return m_player->currentItem()->currentFrame();
}

void AVPlayerLayer::drawInContext(CoreGraphics::CGContext& context) const
{
    auto image = contents();
    if (!image)
        return;
    AVSampleBufferDisplayLayer::drawVideoFrame(context, *image, m_gravity, bounds());
}

} // namespace AVFoundation

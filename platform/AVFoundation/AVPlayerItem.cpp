/*
 * Wraps one media file in a VideoPipeline and turns its events, which arrive on the main thread,
 * into item state: the newest frame and a frame counter, a status that leaves unknown once, for
 * readyToPlay or failed, and the end of playback. At the end the owning player's end action runs
 * before the end notification is posted. Each pipeline callback holds the item weakly, so events
 * that come after the item is released are dropped.
 */
#include "AVFoundation/AVPlayerItem.h"

#include "AVFoundation/AVSampleBufferDisplayLayer.h"
#include "AVFoundation/VideoPipeline.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Check.h"
#include "Foundation/RunLoop.h"

namespace AVFoundation {

std::shared_ptr<AVPlayerItem> AVPlayerItem::create(const Foundation::URL& url)
{
    auto item = std::shared_ptr<AVPlayerItem>(new AVPlayerItem(url));
    // Started only once a shared_ptr owns the item, because weak_from_this() is empty before that
    // and every callback would be lost.
    item->start();
    return item;
}

AVPlayerItem::AVPlayerItem(Foundation::URL url)
    : m_url(std::move(url))
{
}

AVPlayerItem::~AVPlayerItem() = default;

void AVPlayerItem::start()
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "AVPlayerItem made off the main thread");
    if (!m_url.isFileURL()) {
        fail("Only files can be played: " + m_url.absoluteString());
        return;
    }
    std::weak_ptr<AVPlayerItem> weakSelf = weak_from_this();
    VideoPipeline::Events events;
    events.frame = [weakSelf](CoreGraphics::CGImageRef frame, Foundation::Seconds) {
        if (auto self = weakSelf.lock()) {
            self->m_frame = std::move(frame);
            ++self->m_frameCount;
        }
    };
    events.ready = [weakSelf] {
        // A ready event after a failure is ignored, so failed stays final.
        if (auto self = weakSelf.lock(); self && self->status() == AVPlayerItemStatus::unknown)
            self->m_status.set(AVPlayerItemStatus::readyToPlay);
    };
    events.endOfStream = [weakSelf] {
        if (auto self = weakSelf.lock())
            self->reachedEnd();
    };
    events.error = [weakSelf](std::string message) {
        if (auto self = weakSelf.lock())
            self->fail(message);
    };
    m_pipeline = VideoPipeline::create(m_url.path(), std::move(events));
}

void AVPlayerItem::fail(std::string description)
{
    if (m_status.get() == AVPlayerItemStatus::failed)
        return;
    // A failure before readiness only sets the status and the error. The failed-to-play
    // notification is posted only when the item was ready to play.
    bool wasPlaying = m_status.get() == AVPlayerItemStatus::readyToPlay;
    m_error = Foundation::Error::make(AVFoundationErrorDomain, AVErrorDecodeFailed, std::move(description));
    m_status.set(AVPlayerItemStatus::failed);
    if (wasPlaying) {
        Foundation::NotificationCenter::defaultCenter().postWithObject(AVPlayerItemFailedToPlayToEndTimeNotification,
            shared_from_this());
    }
}

void AVPlayerItem::reachedEnd()
{
    auto self = shared_from_this(); // observers may drop the last other reference
    if (m_endAction)
        m_endAction();
    Foundation::NotificationCenter::defaultCenter().postWithObject(AVPlayerItemDidPlayToEndTimeNotification, self);
}

std::shared_ptr<Foundation::NSKeyValueObservation> AVPlayerItem::observeStatus(unsigned options,
    std::function<void(AVPlayerItem&, const Foundation::KeyValueObservedChange<AVPlayerItemStatus>&)> handler)
{
    return m_status.observe(options, [this, handler = std::move(handler)](const auto& change) { handler(*this, change); });
}

CoreMedia::CMTime AVPlayerItem::currentTime() const
{
    double seconds = m_pipeline ? m_pipeline->position().count() : 0;
    // Timescale 600: 2.5 s becomes value 1500.
    return CoreMedia::CMTimeMakeWithSeconds(seconds, 600);
}

CoreMedia::CMTime AVPlayerItem::duration() const
{
    double seconds = m_pipeline ? m_pipeline->duration().count() : -1;
    // The pipeline reports -1 while the length is unknown, and an item without a pipeline is
    // treated the same way.
    return seconds < 0 ? CoreMedia::kCMTimeIndefinite : CoreMedia::CMTimeMakeWithSeconds(seconds, 600);
}

} // namespace AVFoundation

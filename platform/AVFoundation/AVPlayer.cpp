/*
 * Steers one player item's VideoPipeline from the main thread. play and pause store a rate that
 * applyRate passes to the pipeline, and attach gives the item an end action that pauses the
 * player. The destructor and replaceCurrentItem clear that action, so an item that outlives its
 * player never calls back into it.
 */
#include "AVFoundation/AVPlayer.h"

#include "AVFoundation/VideoPipeline.h"
#include "Foundation/Check.h"
#include "Foundation/RunLoop.h"

#include <atomic>

namespace AVFoundation {

namespace {
// Raised in create and lowered in the destructor, so it counts the players made through create
// that are still alive.
std::atomic<int> livePlayers { 0 };

void requireMainThread(const char* entryPoint)
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), std::string("AVPlayer::") + entryPoint + " off the main thread");
}
} // namespace

std::shared_ptr<AVPlayer> AVPlayer::create(const Foundation::URL& url)
{
    return create(AVPlayerItem::create(url));
}

std::shared_ptr<AVPlayer> AVPlayer::create(std::shared_ptr<AVPlayerItem> item)
{
    requireMainThread("create");
    auto player = std::shared_ptr<AVPlayer>(new AVPlayer);
    ++livePlayers;
    player->m_item = std::move(item);
    player->attach();
    return player;
}

AVPlayer::~AVPlayer()
{
    if (m_item)
        m_item->m_endAction = nullptr;
    --livePlayers;
}

int AVPlayer::liveCount()
{
    return livePlayers;
}

void AVPlayer::attach()
{
    if (!m_item)
        return;
    // The player owns the item, so a strong capture would form a cycle. Both pause and advance
    // stop playback here, and only none leaves it running.
    m_item->m_endAction = [weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (self->m_actionAtItemEnd != AVPlayerActionAtItemEnd::none)
            self->pause();
    };
    // The new item takes on the player's rate, so replacing an item while playing starts the new
    // one.
    applyRate();
}

void AVPlayer::replaceCurrentItem(std::shared_ptr<AVPlayerItem> item)
{
    requireMainThread("replaceCurrentItem");
    if (m_item) {
        m_item->m_endAction = nullptr;
        if (m_item->m_pipeline)
            m_item->m_pipeline->pause();
    }
    m_item = std::move(item);
    attach();
}

void AVPlayer::play()
{
    requireMainThread("play");
    m_rate = 1;
    applyRate();
}

void AVPlayer::pause()
{
    requireMainThread("pause");
    m_rate = 0;
    applyRate();
}

void AVPlayer::applyRate()
{
    if (!m_item || !m_item->m_pipeline)
        return;
    if (m_rate > 0)
        m_item->m_pipeline->play();
    else
        m_item->m_pipeline->pause();
}

void AVPlayer::seekToTime(CoreMedia::CMTime time)
{
    requireMainThread("seekToTime");
    // Invalid or indefinite times are ignored. Otherwise the time becomes seconds: value 1500 at
    // timescale 600 seeks to 2.5 s.
    if (!m_item || !m_item->m_pipeline || !time.isNumeric())
        return;
    m_item->m_pipeline->seek(Foundation::Seconds(CoreMedia::CMTimeGetSeconds(time)));
}

} // namespace AVFoundation

// AVPlayer: plays one player item: play, pause, seek, mute, and what to do
// when the item reaches its end.
//
// Playback runs at the media's own pace on GStreamer (see AVPlayerItem); the
// player only steers it. At the item's end the action at item end applies
// before the item's end notification is posted: pause (the default) sets the
// rate to 0, none leaves the player as it is (a looping caller seeks back to
// zero and plays again). Sound is never played on this platform, so muted
// only records the wish.
//
// Main thread only. The player owns its item; releasing the player releases
// the item and so stops its decoding.
#pragma once

#include "AVFoundation/AVPlayerItem.h"
#include "CoreMedia/CMTime.h"
#include "Foundation/URL.h"

#include <memory>

namespace AVFoundation {

enum class AVPlayerActionAtItemEnd { advance, pause, none };

class AVPlayer : public std::enable_shared_from_this<AVPlayer> {
public:
    static std::shared_ptr<AVPlayer> create(const Foundation::URL&);
    static std::shared_ptr<AVPlayer> create(std::shared_ptr<AVPlayerItem>);
    ~AVPlayer();

    const std::shared_ptr<AVPlayerItem>& currentItem() const { return m_item; }
    void replaceCurrentItem(std::shared_ptr<AVPlayerItem>);

    void play();
    void pause();
    float rate() const { return m_rate; }
    void seekToTime(CoreMedia::CMTime);

    bool isMuted() const { return m_muted; }
    void setMuted(bool muted) { m_muted = muted; }
    AVPlayerActionAtItemEnd actionAtItemEnd() const { return m_actionAtItemEnd; }
    void setActionAtItemEnd(AVPlayerActionAtItemEnd action) { m_actionAtItemEnd = action; }

    // Players alive in the process (tests check that nothing keeps one running).
    static int liveCount();

private:
    AVPlayer() = default;
    void attach();
    void applyRate();

    std::shared_ptr<AVPlayerItem> m_item;
    float m_rate { 0 };
    bool m_muted { false };
    AVPlayerActionAtItemEnd m_actionAtItemEnd { AVPlayerActionAtItemEnd::pause };
};

} // namespace AVFoundation

// AVPlayerItem: one piece of media for a player: where it comes from, whether
// it can play, where playback is, and the newest decoded frame.
//
// The item decodes through a VideoPipeline (GStreamer) made with the item, so
// its first frame is ready soon after, even before anyone plays it. Its
// status goes from unknown to readyToPlay, or to failed with an error when
// the file is missing, is not media or cannot be decoded; observeStatus()
// reports the change. When playback reaches the end, the player that holds
// the item applies its action at item end and then the item posts
// AVPlayerItemDidPlayToEndTimeNotification (object: the item) on the default
// centre, on the main thread. Only file URLs are played.
//
// Main thread only. Releasing the item stops its decoding.
#pragma once

#include "CoreGraphics/CGImage.h"
#include "CoreMedia/CMTime.h"
#include "Foundation/Error.h"
#include "Foundation/KeyValueObservation.h"
#include "Foundation/URL.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace AVFoundation {

class VideoPipeline;

inline constexpr const char* AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
inline constexpr const char* AVPlayerItemFailedToPlayToEndTimeNotification = "AVPlayerItemFailedToPlayToEndTimeNotification";

enum class AVPlayerItemStatus { unknown, readyToPlay, failed };

class AVPlayerItem : public std::enable_shared_from_this<AVPlayerItem> {
public:
    static std::shared_ptr<AVPlayerItem> create(const Foundation::URL&);
    ~AVPlayerItem();
    AVPlayerItem(const AVPlayerItem&) = delete;
    AVPlayerItem& operator=(const AVPlayerItem&) = delete;

    const Foundation::URL& url() const { return m_url; }
    AVPlayerItemStatus status() const { return m_status.get(); }
    const std::optional<Foundation::Error>& error() const { return m_error; }
    std::shared_ptr<Foundation::NSKeyValueObservation> observeStatus(unsigned options,
        std::function<void(AVPlayerItem&, const Foundation::KeyValueObservedChange<AVPlayerItemStatus>&)>);

    CoreMedia::CMTime currentTime() const;
    // kCMTimeIndefinite until the duration is known.
    CoreMedia::CMTime duration() const;

    // The newest decoded frame (nullptr before the first), and how many frames
    // have arrived so far (hosts use it to notice a new one).
    const CoreGraphics::CGImageRef& currentFrame() const { return m_frame; }
    std::uint64_t frameCount() const { return m_frameCount; }

private:
    friend class AVPlayer;
    explicit AVPlayerItem(Foundation::URL);
    void start();
    void fail(std::string description);
    void reachedEnd();

    Foundation::URL m_url;
    Foundation::ObservableProperty<AVPlayerItemStatus> m_status { AVPlayerItemStatus::unknown };
    std::optional<Foundation::Error> m_error;
    std::unique_ptr<VideoPipeline> m_pipeline;
    CoreGraphics::CGImageRef m_frame;
    std::uint64_t m_frameCount { 0 };
    // Set by the player that holds the item: runs its action at item end.
    std::function<void()> m_endAction;
};

} // namespace AVFoundation

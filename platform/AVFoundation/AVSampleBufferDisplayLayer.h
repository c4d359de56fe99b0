// AVSampleBufferDisplayLayer: a layer that shows compressed video frames
// handed to it as sample buffers.
//
// It accepts JPEG frames ('jpeg' format descriptions). Enqueueing checks the
// frame's format and JPEG header at once (cheap) and keeps the frame as the
// one shown; the pixels are decoded only when someone looks at them
// (currentFrameImage(), renderInContext()), once per frame, and not again
// for a frame whose bytes equal the last decoded one (a still picture). A frame it
// cannot use moves the status to failed with an error; from then on frames
// are dropped until flush(). flush() clears a failure but keeps the frame
// shown; flushAndRemoveImage() drops that too. A frame whose picture differs
// from the one shown, and a removed picture, mark the layer for display
// (CALayer::setNeedsDisplay), so that a window showing it draws it again.
//
// Main thread only. No timebase: every frame is shown as soon as it comes.
#pragma once

#include "CoreGraphics/CGImage.h"
#include "CoreMedia/CMSampleBuffer.h"
#include "Foundation/Error.h"
#include "Foundation/KeyValueObservation.h"
#include "QuartzCore/CALayer.h"

#include <memory>
#include <optional>

namespace AVFoundation {

enum class AVQueuedSampleBufferRenderingStatus { unknown, rendering, failed };
enum class AVLayerVideoGravity { resizeAspect, resizeAspectFill, resize };

inline constexpr const char* AVFoundationErrorDomain = "AVFoundationErrorDomain";
constexpr long AVErrorDecodeFailed = -11821;
constexpr long AVErrorFormatUnsupported = -11828;

class AVSampleBufferDisplayLayer : public QuartzCore::CALayer {
public:
    static std::shared_ptr<AVSampleBufferDisplayLayer> create();

    void enqueueSampleBuffer(const CoreMedia::CMSampleBufferRef&);
    void flush();
    void flushAndRemoveImage();

    AVQueuedSampleBufferRenderingStatus status() const { return m_status; }
    const std::optional<Foundation::Error>& error() const { return m_error; }
    bool requiresFlushToResumeDecoding() const { return m_status == AVQueuedSampleBufferRenderingStatus::failed; }
    bool isReadyForMoreMediaData() const { return true; }

    AVLayerVideoGravity videoGravity() const { return m_gravity; }
    void setVideoGravity(AVLayerVideoGravity gravity) { m_gravity = gravity; }

    // The frame shown now, if any, and its decoded pixels (nullptr when it
    // cannot be decoded; the status is then failed).
    CoreMedia::CMSampleBufferRef currentSampleBuffer() const { return m_current; }
    CoreGraphics::CGImageRef currentFrameImage();
    // Frames accepted since the layer was made (hosts use it to notice news).
    std::uint64_t acceptedFrameCount() const { return m_acceptedFrames.get(); }
    // Runs the handler after each accepted frame (a window that shows them).
    std::shared_ptr<Foundation::NSKeyValueObservation> observeAcceptedFrameCount(
        unsigned options, Foundation::ObservableProperty<std::uint64_t>::Handler handler)
    {
        return m_acceptedFrames.observe(options, std::move(handler));
    }

    // Where the frame lands inside `bounds` for the gravity and picture size.
    static CoreGraphics::CGRect videoRect(AVLayerVideoGravity, CoreGraphics::CGRect bounds, CoreGraphics::CGSize picture);
    // Draws a picture into `bounds` by the gravity, clipped to `bounds` (every video layer draws this way).
    static void drawVideoFrame(CoreGraphics::CGContext&, const CoreGraphics::CGImage&, AVLayerVideoGravity, CoreGraphics::CGRect bounds);

    void drawInContext(CoreGraphics::CGContext&) const override;

private:
    AVSampleBufferDisplayLayer() = default;
    void fail(long code, std::string description);

    AVQueuedSampleBufferRenderingStatus m_status { AVQueuedSampleBufferRenderingStatus::unknown };
    std::optional<Foundation::Error> m_error;
    AVLayerVideoGravity m_gravity { AVLayerVideoGravity::resizeAspect };
    CoreMedia::CMSampleBufferRef m_current;
    CoreMedia::CMSampleBufferRef m_decodedFrom;
    CoreGraphics::CGImageRef m_decoded;
    Foundation::ObservableProperty<std::uint64_t> m_acceptedFrames { 0 };
};

} // namespace AVFoundation

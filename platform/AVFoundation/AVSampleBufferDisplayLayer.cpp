/*
 * Keeps the latest accepted JPEG sample buffer and decodes it only when asked. enqueueSampleBuffer
 * checks the format, the data block and the JPEG header, marks the layer for display when the
 * bytes differ, and raises an observable counter. currentFrameImage decodes on demand and caches
 * the image, keyed by the sample it came from. Every failed check goes through fail, and frames
 * are then dropped until flush resets the status.
 */
#include "AVFoundation/AVSampleBufferDisplayLayer.h"

#include "ImageIO/ImageDecoder.h"

#include <algorithm>

namespace AVFoundation {

std::shared_ptr<AVSampleBufferDisplayLayer> AVSampleBufferDisplayLayer::create()
{
    return std::shared_ptr<AVSampleBufferDisplayLayer>(new AVSampleBufferDisplayLayer);
}

void AVSampleBufferDisplayLayer::fail(long code, std::string description)
{
    m_status = AVQueuedSampleBufferRenderingStatus::failed;
    m_error = Foundation::Error::make(AVFoundationErrorDomain, code, std::move(description));
}

void AVSampleBufferDisplayLayer::enqueueSampleBuffer(const CoreMedia::CMSampleBufferRef& sample)
{
    if (m_status == AVQueuedSampleBufferRenderingStatus::failed || !sample)
        return; // a failed layer drops everything until it is flushed
    auto format = sample->formatDescription();
    auto block = sample->dataBuffer();
    if (!format || format->codecType() != CoreMedia::kCMVideoCodecType_JPEG) {
        fail(AVErrorFormatUnsupported, "The frame's format is not supported");
        return;
    }
    if (!block || sample->numSamples() != 1) {
        fail(AVErrorDecodeFailed, "The frame has no data");
        return;
    }
    // Reads no further than both the sample's stated size and its block's length allow.
    std::size_t size = std::min(sample->totalSampleSize(), block->dataLength());
    if (!ImageIO::readJPEGSize(block->data(), size)) {
        fail(AVErrorDecodeFailed, "The frame could not be decoded");
        return;
    }
    // A still picture comes as the same bytes again and again: nothing to draw anew.
    if (!CoreMedia::CMSampleBufferHasSameData(m_current, sample))
        setNeedsDisplay();
    // Stored only after the comparison above, which needs the previous frame.
    m_current = sample;
    m_status = AVQueuedSampleBufferRenderingStatus::rendering;
    // Set through the observable property so that observers run for every accepted frame, even a
    // repeat of a still picture.
    m_acceptedFrames.set(m_acceptedFrames.get() + 1);
}

void AVSampleBufferDisplayLayer::flush()
{
    m_status = AVQueuedSampleBufferRenderingStatus::unknown;
    m_error.reset();
}

void AVSampleBufferDisplayLayer::flushAndRemoveImage()
{
    flush();
    if (m_current)
        setNeedsDisplay();
    m_current.reset();
    m_decodedFrom.reset();
    m_decoded.reset();
}

CoreGraphics::CGImageRef AVSampleBufferDisplayLayer::currentFrameImage()
{
    if (!m_current)
        return nullptr;
    // The same sample as last time returns the cached result. That result is null after a failed
    // decode, so a bad frame is decoded only once.
    if (m_decodedFrom == m_current)
        return m_decoded;
    // A still picture arrives as the same bytes again and again, each time
    // with a new time stamp: comparing them costs far less than decoding.
    if (CoreMedia::CMSampleBufferHasSameData(m_decodedFrom, m_current)) {
        m_decodedFrom = m_current; // lets the older frame's bytes go
        return m_decoded;
    }
    // Non-null here, because only frames that passed the checks in enqueueSampleBuffer become
    // m_current.
    auto block = m_current->dataBuffer();
    std::size_t size = std::min(m_current->totalSampleSize(), block->dataLength());
    auto decoded = ImageIO::decodeImage(block->data(), size);
    m_decodedFrom = m_current;
    m_decoded = decoded ? decoded.value().image : nullptr;
    if (!decoded)
        fail(AVErrorDecodeFailed, decoded.error().localizedDescription());
    return m_decoded;
}

CoreGraphics::CGRect AVSampleBufferDisplayLayer::videoRect(AVLayerVideoGravity gravity, CoreGraphics::CGRect bounds, CoreGraphics::CGSize picture)
{
    if (gravity == AVLayerVideoGravity::resize || picture.width <= 0 || picture.height <= 0)
        return bounds;
    double sx = bounds.size.width / picture.width;
    double sy = bounds.size.height / picture.height;
    // Aspect fits the whole picture and fill covers the bounds. With 200x100 bounds at the origin
    // and a 400x400 picture, sx is 0.5 and sy is 0.25, so aspect draws 100x100 at (50, 0) and fill
    // draws 200x200 at (0, -50).
    double scale = gravity == AVLayerVideoGravity::resizeAspect ? std::min(sx, sy) : std::max(sx, sy);
    double width = picture.width * scale, height = picture.height * scale;
    return CoreGraphics::CGRect::make(bounds.origin.x + (bounds.size.width - width) / 2, bounds.origin.y + (bounds.size.height - height) / 2,
                                      width, height);
}

void AVSampleBufferDisplayLayer::drawInContext(CoreGraphics::CGContext& context) const
{
    // currentFrameImage updates the decode cache, hence the cast inside a const draw.
    auto image = const_cast<AVSampleBufferDisplayLayer*>(this)->currentFrameImage();
    if (!image)
        return;
    drawVideoFrame(context, *image, m_gravity, bounds());
}

void AVSampleBufferDisplayLayer::drawVideoFrame(CoreGraphics::CGContext& context, const CoreGraphics::CGImage& image,
    AVLayerVideoGravity gravity, CoreGraphics::CGRect bounds)
{
    auto rect = videoRect(gravity, bounds, { double(image.width()), double(image.height()) });
    // The clip keeps a filled picture's overflow inside the bounds, and saving and restoring the
    // state keeps that clip from lasting past this draw.
    context.saveGState();
    context.clip(bounds);
    context.draw(image, rect);
    context.restoreGState();
}

} // namespace AVFoundation

/*
 * Builds the PiP frames for one screen. currentImage picks the clock text, the elapsed timer or
 * the photo. labelImage snapshots the styled label only when its text or scale has changed, and
 * jpegFor encodes a picture only when it differs from the last one. renderFrame wraps those bytes
 * in a sample buffer for the display layer. start installs the repeating timer that drives
 * renderFrame, and the provider must come from create so that the timer's weak reference can be
 * formed.
 */
#include "PiP/VideoProvider.h"

#include "Foundation/Calendar.h"
#include "PiP/SampleBufferEncoding.h"
#include "PiP/UIViewAsImage.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIScreen.h"

#include <cstdio>

namespace Quillscope {

std::shared_ptr<VideoProvider> VideoProvider::create()
{
    UIKit::requireMainThread("VideoProvider::create");
    // The constructor is protected, so the shared pointer is built from new rather than
    // make_shared; weak_from_this in start depends on this shared ownership.
    return std::shared_ptr<VideoProvider>(new VideoProvider);
}

VideoProvider::VideoProvider()
    : bufferDisplayLayer(AVFoundation::AVSampleBufferDisplayLayer::create())
    , dateFormatter(Foundation::DateFormatter::create())
    , m_label(UIKit::UILabel::create())
{
    // The label's frame fixes the snapshot size, since asImage draws at the view's bounds. Long
    // texts shrink to as little as half the 32-point font to fit the 200-point width.
    m_label->setBackgroundColor(UIKit::UIColor::white());
    m_label->setFrame(UIKit::CGRect::make(0, 0, 200, 60));
    m_label->setFont(UIKit::UIFont::boldSystemFont(32));
    m_label->setTextAlignment(UIKit::NSTextAlignment::center);
    m_label->setAdjustsFontSizeToFitWidth(true);
    m_label->setMinimumScaleFactor(0.5);
    m_label->setTextColor(UIKit::UIColor::black());
}

VideoProvider::~VideoProvider()
{
    // The run loop would otherwise keep ticking a timer with nothing to draw for.
    if (timer)
        timer->invalidate();
}

std::shared_ptr<UIKit::UIImage> VideoProvider::currentImage()
{
    switch (pipType) {
    case PiPType::watch:
        m_label->setText(dateFormatter->stringFromDate(Foundation::Date::now()));
        return labelImage();
    case PiPType::timer:
        if (!startTimerDate) {
            m_label->setText("00:00");
        } else {
            // Only minutes and seconds: the minute field counts every whole minute.
            auto components = Foundation::Calendar::current().dateComponents(
                { Foundation::Calendar::Component::minute, Foundation::Calendar::Component::second }, *startTimerDate, Foundation::Date::now());
            char text[32];
            // Example: 125 s since the start gives minute 2 and second 5, written "02:05". Past an
            // hour the minutes keep counting, so 3725 s shows "62:05".
            std::snprintf(text, sizeof text, "%02i:%02i", int(components.minute.value_or(0)), int(components.second.value_or(0)));
            m_label->setText(std::string(text));
        }
        return labelImage();
    case PiPType::photo:
        return pipImage ? pipImage : UIKit::UIImage::create();
    }
    // Reached only for a pipType value outside the named cases.
    return UIKit::UIImage::create();
}

std::shared_ptr<UIKit::UIImage> VideoProvider::labelImage()
{
    // The clock changes its text once a second and the timer ticks every
    // 0.3 s, so most ticks find the text they drew last time.
    std::string text = m_label->text().value_or(std::string());
    UIKit::CGFloat scale = UIKit::UIScreen::main().scale();
    // Both the text and the scale must match, so a scale change redraws even an unchanged text.
    if (m_labelPicture && m_labelPicture->text == text && m_labelPicture->scale == scale)
        return m_labelPicture->image;
    m_labelPicture = LabelPicture { std::move(text), scale, asImage(*m_label) };
    return m_labelPicture->image;
}

const std::optional<Foundation::Data>& VideoProvider::jpegFor(const std::shared_ptr<UIKit::UIImage>& image)
{
    // Compares the image object, not its pixels: labelImage returns the same object while its text
    // holds, so repeated ticks reuse the encoded bytes.
    if (image != m_encodedImage) {
        m_encodedJPEG = UIKit::UIImageJPEGRepresentation(*image, 1.0);
        // The image is remembered even when encoding gave nothing, so a picture that fails to
        // encode is not tried again until the picture changes.
        m_encodedImage = image;
    }
    return m_encodedJPEG;
}

void VideoProvider::start()
{
    UIKit::requireMainThread("VideoProvider::start");
    dateFormatter->setDateFormat(clockFormat);
    std::weak_ptr<VideoProvider> weakSelf = weak_from_this();
    auto next = Foundation::Timer::make(frameInterval, Foundation::Repeats::Yes, [weakSelf](const std::shared_ptr<Foundation::Timer>&) {
        if (auto self = weakSelf.lock())
            self->renderFrame();
    });
    // A second start replaces the timer; the old one stops rather than
    // ticking on beside it.
    if (timer)
        timer->invalidate();
    timer = next;
    // Nothing ticks until the timer is on the main run loop, and the first tick comes one
    // frameInterval later.
    timer->addToRunLoop(Foundation::RunLoop::main());
}

void VideoProvider::renderFrame()
{
    // A layer in the failed state is flushed before this tick's frame is enqueued, so this frame
    // can be shown.
    if (bufferDisplayLayer->status() == AVFoundation::AVQueuedSampleBufferRenderingStatus::failed)
        bufferDisplayLayer->flush();
    auto image = currentImage();
    const auto& data = jpegFor(image);
    // A frame that cannot be encoded or wrapped is dropped, and the next tick tries again.
    if (!data)
        return;
    auto sample = makeSampleBuffer(*image, *data);
    if (!sample)
        return;
    bufferDisplayLayer->enqueueSampleBuffer(sample);
}

} // namespace Quillscope

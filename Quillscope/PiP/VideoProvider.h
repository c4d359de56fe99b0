// VideoProvider: the frame engine of one PiP screen.
//
// Once started, a repeating 0.3 s timer on the main run loop draws the
// current picture (the clock, the running timer or the photo), encodes it as
// JPEG at quality 1.0, wraps it in a one-sample sample buffer and enqueues it
// on bufferDisplayLayer, which the PiP screen shows and hands to the PiP
// controller. A layer that has failed is flushed at the next tick, so frames
// resume. The clock and timer texts are written into an off-screen 200 × 60
// point label and drawn from it.
//
// Frames are made once per picture: the label is drawn again only when its
// text (or the screen's scale) changes, and a picture is encoded only when it
// is not the one encoded last. A still photo is therefore encoded once, and
// every tick after that sends the same JPEG bytes with a new time stamp.
//
// Main thread only. The timer holds the provider weakly; the provider owns
// the timer and stops it when it goes away, so no tick outlives it.
#pragma once

#include "AVFoundation/AVSampleBufferDisplayLayer.h"
#include "Foundation/Date.h"
#include "Foundation/DateFormatter.h"
#include "Foundation/Timer.h"
#include "PiP/PiPType.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"

#include <memory>
#include <optional>

namespace Quillscope {

class VideoProvider : public std::enable_shared_from_this<VideoProvider> {
public:
    static std::shared_ptr<VideoProvider> create();
    virtual ~VideoProvider();

    static constexpr Foundation::Seconds frameInterval { 0.3 };
    static constexpr const char* clockFormat = "MMM d, h:mm:ss a";

    // Set by the PiP screens before start().
    PiPType pipType { PiPType::watch };
    std::shared_ptr<UIKit::UIImage> pipImage;
    // The moment the timer counts from; none shows "00:00".
    std::optional<Foundation::Date> startTimerDate;
    std::shared_ptr<Foundation::Timer> timer;
    const std::shared_ptr<AVFoundation::AVSampleBufferDisplayLayer> bufferDisplayLayer;
    const std::shared_ptr<Foundation::DateFormatter> dateFormatter;

    // The picture for the current type, as of now. In watch and timer modes
    // it writes the label's text as it goes.
    virtual std::shared_ptr<UIKit::UIImage> currentImage();
    // Sets the clock format and starts the frame timer; the first frame
    // comes one interval later.
    virtual void start();

    const std::shared_ptr<UIKit::UILabel>& label() const { return m_label; }

protected:
    VideoProvider();

private:
    void renderFrame();
    std::shared_ptr<UIKit::UIImage> labelImage();
    const std::optional<Foundation::Data>& jpegFor(const std::shared_ptr<UIKit::UIImage>&);

    std::shared_ptr<UIKit::UILabel> m_label;

    // The label's last picture and what it was drawn from.
    struct LabelPicture {
        std::string text;
        UIKit::CGFloat scale { 0 };
        std::shared_ptr<UIKit::UIImage> image;
    };
    std::optional<LabelPicture> m_labelPicture;
    // The last picture encoded and its JPEG bytes (images are immutable, so
    // the same image object always encodes to the same bytes).
    std::shared_ptr<UIKit::UIImage> m_encodedImage;
    std::optional<Foundation::Data> m_encodedJPEG;
};

} // namespace Quillscope

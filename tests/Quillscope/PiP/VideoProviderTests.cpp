/*
 * Exercises VideoProvider, which after start() draws a frame every 0.3 seconds and enqueues it on
 * its own display layer. The frame is the clock or timer label, or the chosen photo, encoded as
 * JPEG and wrapped in a CMSampleBuffer. The sample-buffer helpers are tested too. currentImage
 * refreshes the label text and redraws only when that text or the photo changes, so the tests
 * compare image pointers as well as sample bytes. liveBlockBufferCopies counts the byte copies
 * still owned by block buffers, which the tests use to check release.
 */
#include "AVFoundation/AVSampleBufferDisplayLayer.h"
#include "Foundation/Locale.h"
#include "Foundation/TimeZone.h"
#include "ImageIO/ImageDecoder.h"
#include "PiP/SampleBufferEncoding.h"
#include "PiP/VideoProvider.h"
#include "QuartzCore/CABase.h"
#include "QuillTest.h"
#include "UIKit/UIGraphics.h"

#include <gtest/gtest.h>

using namespace Quillscope;
using AVFoundation::AVQueuedSampleBufferRenderingStatus;

namespace {

class VideoProviderTest : public QuillTesting::QuillTest {
protected:
    VideoProviderTest()
    {
        // en_US in UTC gives the clock text a fixed form, such as "Jan 1, 12:00:00 PM".
        Foundation::Locale::setCurrent(Foundation::Locale("en_US"));
        Foundation::TimeZone::setDefault(Foundation::TimeZone::utc());
    }

    // The pixels of the frame the layer shows now, decoded from its JPEG bytes.
    static CoreGraphics::CGImageRef shownFrame(const VideoProvider& provider)
    {
        auto sample = provider.bufferDisplayLayer->currentSampleBuffer();
        // Null before the first tick.
        if (!sample)
            return nullptr;
        auto block = sample->dataBuffer();
        auto decoded = ImageIO::decodeImage(block->data(), block->dataLength());
        return decoded ? decoded.value().image : nullptr;
    }

    static std::size_t darkPixels(const CoreGraphics::CGImage& image)
    {
        std::size_t count = 0;
        for (std::size_t y = 0; y < image.height(); ++y)
            for (std::size_t x = 0; x < image.width(); ++x) {
                auto p = image.pixelAt(x, y);
                // A pixel counts as dark when all three channels are below 80; the bool adds 0 or
                // 1.
                count += p.r < 80 && p.g < 80 && p.b < 80;
            }
        return count;
    }

    static std::shared_ptr<UIKit::UIImage> photo(std::size_t width, std::size_t height)
    {
        // Scale 1 makes the bitmap exactly width × height pixels, and the fill of 0.2, 0.4, 0.8
        // comes out near 51, 102 and 204 in 8-bit channels.
        UIKit::UIGraphicsBeginImageContextWithOptions({ double(width), double(height) }, CoreGraphics::Opaque::Yes, 1);
        UIKit::UIGraphicsGetCurrentContext()->setFillColor({ 0.2, 0.4, 0.8, 1 });
        UIKit::UIGraphicsGetCurrentContext()->fill(UIKit::CGRect::make(0, 0, double(width), double(height)));
        auto image = UIKit::UIGraphicsGetImageFromCurrentImageContext();
        UIKit::UIGraphicsEndImageContext();
        return image;
    }
};

} // namespace

TEST_F(VideoProviderTest, LabelIsSetUpForTheClockAndNothingRunsBeforeStart)
{
    auto provider = VideoProvider::create();
    const auto& label = *provider->label();
    EXPECT_EQ(label.frame(), UIKit::CGRect::make(0, 0, 200, 60));
    EXPECT_EQ(label.font()->pointSize(), 32);
    EXPECT_EQ(label.font()->weight(), UIKit::UIFontWeight::bold);
    EXPECT_EQ(label.textAlignment(), UIKit::NSTextAlignment::center);
    EXPECT_TRUE(label.adjustsFontSizeToFitWidth());
    EXPECT_EQ(label.minimumScaleFactor(), 0.5);
    EXPECT_EQ(label.numberOfLines(), 1);
    // A new provider defaults to the watch type and has no timer until start.
    EXPECT_EQ(provider->pipType, PiPType::watch);
    EXPECT_FALSE(provider->timer);
    // Without start, time passing enqueues nothing.
    advance(5);
    EXPECT_FALSE(provider->bufferDisplayLayer->currentSampleBuffer());
}

TEST_F(VideoProviderTest, TimerTextCountsWholeMinutesAndRestarts)
{
    auto provider = VideoProvider::create();
    provider->pipType = PiPType::timer;
    // currentImage is what refreshes the label; with no startTimerDate the timer reads 00:00.
    provider->currentImage();
    EXPECT_EQ(provider->label()->text(), "00:00");

    provider->startTimerDate = Foundation::Date::now();
    struct Step {
        double advanceBy;
        const char* text;
    };
    // The advances add up to 0, 5, 61, 3600 and 6005 seconds since the start date, shown as
    // minutes:seconds with minutes never rolled into hours, hence 60:00 and 100:05.
    for (auto step : { Step { 0, "00:00" }, Step { 5, "00:05" }, Step { 56, "01:01" }, Step { 3539, "60:00" }, Step { 2405, "100:05" } }) {
        advance(step.advanceBy);
        auto image = provider->currentImage();
        EXPECT_EQ(provider->label()->text(), step.text);
        // Every drawn image keeps the label's 200 × 60 point size.
        EXPECT_EQ(image->size(), (UIKit::CGSize { 200, 60 }));
    }
    // A restart is just a new start date; the next currentImage shows 00:00.
    provider->startTimerDate = Foundation::Date::now(); // a second start
    provider->currentImage();
    EXPECT_EQ(provider->label()->text(), "00:00");
}

TEST_F(VideoProviderTest, WatchFramesShowTheClockTextEveryThreeTenths)
{
    auto provider = VideoProvider::create();
    provider->start();
    advance(0.29);
    EXPECT_FALSE(provider->bufferDisplayLayer->currentSampleBuffer()); // no immediate first frame
    // One more hundredth of a second reaches the first tick at 0.3 s.
    advance(0.01);
    EXPECT_EQ(provider->label()->text(), "Jan 1, 12:00:00 PM");
    auto sample = provider->bufferDisplayLayer->currentSampleBuffer();
    ASSERT_TRUE(sample);
    EXPECT_EQ(provider->bufferDisplayLayer->status(), AVQueuedSampleBufferRenderingStatus::rendering);

    // 200 × 60 points at the screen's 3x: a 600 × 180 JPEG frame with dark text on white.
    EXPECT_EQ(sample->formatDescription()->codecType(), CoreMedia::kCMVideoCodecType_JPEG);
    EXPECT_EQ(sample->formatDescription()->dimensions(), (CoreMedia::CMVideoDimensions { 600, 180 }));
    // There is one sample, and its single size entry equals the whole block length.
    EXPECT_EQ(sample->sampleSizes(), std::vector<std::size_t> { sample->dataBuffer()->dataLength() });
    auto frame = shownFrame(*provider);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 600u);
    EXPECT_EQ(frame->height(), 180u);
    // More than 2000 dark pixels shows the text was drawn, and the pure white corner pixel shows
    // the background.
    EXPECT_GT(darkPixels(*frame), 2000u);
    EXPECT_EQ(frame->pixelAt(2, 2).r, 255);

    // Time stamps follow the host clock at 1/60 s.
    auto first = sample->presentationTimeStamp();
    EXPECT_EQ(first.timescale, 60);
    EXPECT_EQ(sample->duration(), CoreMedia::CMTimeMake(1, 60));
    // No decode time stamp is set.
    EXPECT_FALSE(sample->timingInfo()[0].decodeTimeStamp.isValid());
    EXPECT_NEAR(double(first.value), QuartzCore::CACurrentMediaTime() * 60, 1);
    advance(0.3);
    auto second = provider->bufferDisplayLayer->currentSampleBuffer();
    ASSERT_NE(second, sample);
    // 0.3 s later the stamp has moved on by 0.3 × 60 = 18 units.
    EXPECT_NEAR(double(second->presentationTimeStamp().value - first.value), 18, 1);
    advance(0.7);
    // 0.3 + 0.3 + 0.7 = 1.3 s after the start, so the seconds have ticked over to 01.
    EXPECT_EQ(provider->label()->text(), "Jan 1, 12:00:01 PM");
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(VideoProviderTest, PhotoModeSendsThePhotoAndNothingWithoutOne)
{
    auto provider = VideoProvider::create();
    provider->pipType = PiPType::photo;
    provider->start();
    advance(0.3);
    EXPECT_FALSE(provider->bufferDisplayLayer->currentSampleBuffer()); // an empty image gives no frame
    // With no photo the label is never given text.
    EXPECT_EQ(provider->label()->text(), std::nullopt);

    provider->pipImage = photo(64, 48);
    advance(0.3);
    auto frame = shownFrame(*provider);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 64u);
    EXPECT_EQ(frame->height(), 48u);
    auto p = frame->pixelAt(30, 20);
    // The tolerance of 3 absorbs JPEG rounding of the fill values 204 blue and 51 red.
    EXPECT_NEAR(p.b, 204, 3);
    EXPECT_NEAR(p.r, 51, 3);
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(VideoProviderTest, FailedLayerIsFlushedAtTheNextTick)
{
    auto provider = VideoProvider::create();
    provider->start();
    advance(0.3);
    // A frame the layer cannot read puts it into the failed state.
    auto block = makeBlockBuffer({ 1, 2, 3 });
    // The format claims a 1 × 1 JPEG with no extensions.
    CoreMedia::CMVideoFormatDescriptionRef format;
    (void)CoreMedia::CMVideoFormatDescriptionCreate(CoreMedia::CFAllocator::Default, CoreMedia::kCMVideoCodecType_JPEG, 1, 1, nullptr, format);
    CoreMedia::CMSampleBufferRef bad;
    // The sample has no timing entries and one 3-byte size entry, so it is well-formed but its
    // bytes are not a JPEG.
    std::size_t size = 3;
    (void)CoreMedia::CMSampleBufferCreateReady(CoreMedia::CFAllocator::Default, block.value(), format, 1, 0, nullptr, 1, &size, bad);
    provider->bufferDisplayLayer->enqueueSampleBuffer(bad);
    EXPECT_EQ(provider->bufferDisplayLayer->status(), AVQueuedSampleBufferRenderingStatus::failed);

    advance(0.3);
    // The next tick flushes the failed layer and enqueues a fresh frame, so rendering resumes; the
    // count of 2 matches the two ticks.
    EXPECT_EQ(provider->bufferDisplayLayer->status(), AVQueuedSampleBufferRenderingStatus::rendering);
    EXPECT_EQ(provider->bufferDisplayLayer->acceptedFrameCount(), 2u);
}

TEST_F(VideoProviderTest, TicksStopWithTheProviderAndCopiesAreReleased)
{
    auto provider = VideoProvider::create();
    provider->start();
    // The weak pointer observes the timer without keeping it alive.
    std::weak_ptr<Foundation::Timer> timer = provider->timer;
    advance(3);
    // 3 s at 0.3 s per tick gives 10 frames.
    EXPECT_EQ(provider->bufferDisplayLayer->acceptedFrameCount(), 10u);
    // Only the frame shown holds a copy of its bytes; older frames are gone.
    EXPECT_EQ(liveBlockBufferCopies(), 1u);
    // Releasing the provider frees the last remaining copy too.
    provider.reset();
    EXPECT_EQ(liveBlockBufferCopies(), 0u);
    advance(1); // nothing to tick for
    // Either the timer is gone or it was invalidated; in both cases no tick reaches the freed
    // provider.
    EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(VideoProviderTest, SampleBufferEncodingFailures)
{
    // No bitmap: nothing, silently.
    EXPECT_FALSE(makeSampleBuffer(*UIKit::UIImage::create(), { 0xFF, 0xD8 }));
    EXPECT_TRUE(consoleLines().empty());

    // No bytes: the block buffer cannot be made.
    auto image = photo(4, 4);
    EXPECT_FALSE(makeSampleBuffer(*image, {}));
    // makeSampleBuffer logs the failure and leaves no copy behind.
    EXPECT_EQ(consoleLines(), std::vector<std::string> { "error ugh  cmBlockCreationFailed" });
    EXPECT_EQ(liveBlockBufferCopies(), 0u);
    auto failed = makeBlockBuffer({});
    ASSERT_FALSE(failed.ok());
    // makeBlockBuffer reports the same failure as an error value.
    EXPECT_EQ(failed.error().localizedDescription(), "cmBlockCreationFailed");

    // A made buffer carries the bytes and releases its copy exactly once, with the last owner.
    Foundation::Data bytes { 9, 8, 7 };
    auto sample = makeSampleBuffer(*image, bytes);
    ASSERT_TRUE(sample);
    // The dimensions come from the image's 4 × 4 pixels, not from the bytes, which are not an
    // image.
    EXPECT_EQ(sample->formatDescription()->dimensions(), (CoreMedia::CMVideoDimensions { 4, 4 }));
    EXPECT_EQ(sample->totalSampleSize(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(sample->dataBuffer()->data(), sample->dataBuffer()->data() + 3), bytes);
    auto block = sample->dataBuffer();
    EXPECT_EQ(liveBlockBufferCopies(), 1u);
    sample.reset();
    // The block outlives the sample that carried it, so the copy stays until the block goes too.
    EXPECT_EQ(liveBlockBufferCopies(), 1u);
    block.reset();
    EXPECT_EQ(liveBlockBufferCopies(), 0u);
}

TEST_F(VideoProviderTest, PicturesAreEncodedOncePerPictureAndSentUnchanged)
{
    auto bytesOf = [](const CoreMedia::CMSampleBufferRef& sample) {
        auto block = sample->dataBuffer();
        return std::vector<std::uint8_t>(block->data(), block->data() + block->dataLength());
    };

    // A still photo: every tick sends the same bytes as a new, later sample.
    auto provider = VideoProvider::create();
    provider->pipType = PiPType::photo;
    provider->pipImage = photo(64, 48);
    provider->start();
    advance(0.3);
    auto first = provider->bufferDisplayLayer->currentSampleBuffer();
    ASSERT_TRUE(first);
    // The photo's bytes equal a quality-1.0 JPEG of the photo.
    EXPECT_EQ(bytesOf(first), UIKit::UIImageJPEGRepresentation(*provider->pipImage, 1.0).value());
    auto firstPixels = provider->bufferDisplayLayer->currentFrameImage();
    advance(0.3);
    auto second = provider->bufferDisplayLayer->currentSampleBuffer();
    ASSERT_NE(second, first);
    EXPECT_EQ(bytesOf(second), bytesOf(first));
    EXPECT_EQ(provider->bufferDisplayLayer->currentFrameImage(), firstPixels); // the layer does not decode it again
    // The bytes are the same, yet this is a new sample stamped 18 sixtieths of a second (0.3 s)
    // later.
    EXPECT_NEAR(double(second->presentationTimeStamp().value - first->presentationTimeStamp().value), 18, 1);

    // Another photo is encoded afresh.
    UIKit::UIGraphicsBeginImageContextWithOptions({ 64, 48 }, CoreGraphics::Opaque::Yes, 1);
    UIKit::UIGraphicsGetCurrentContext()->setFillColor({ 0.9, 0.1, 0.1, 1 });
    UIKit::UIGraphicsGetCurrentContext()->fill(UIKit::CGRect::make(0, 0, 64, 48));
    provider->pipImage = UIKit::UIGraphicsGetImageFromCurrentImageContext();
    UIKit::UIGraphicsEndImageContext();
    // The next tick sees the new photo and encodes it, and 0.9 × 255 gives about 230 red.
    advance(0.3);
    auto third = provider->bufferDisplayLayer->currentSampleBuffer();
    EXPECT_EQ(bytesOf(third), UIKit::UIImageJPEGRepresentation(*provider->pipImage, 1.0).value());
    EXPECT_NEAR(shownFrame(*provider)->pixelAt(10, 10).r, 230, 3);
    EXPECT_NE(provider->bufferDisplayLayer->currentFrameImage(), firstPixels);
    EXPECT_NEAR(provider->bufferDisplayLayer->currentFrameImage()->pixelAt(10, 10).r, 230, 3);

    // The clock draws again only when its text changes, and then shows the new text.
    auto clock = VideoProvider::create();
    clock->start();
    advance(0.3);
    // The clock reads 12:00:00 at 0.3 s; eight more ticks reach 2.7 s and cross second boundaries
    // at 1 s and 2 s, so the text changes twice.
    auto shown = clock->currentImage();
    auto text = clock->label()->text();
    int changes = 0;
    for (int tick = 0; tick < 8; ++tick) {
        advance(0.3);
        auto now = clock->currentImage();
        if (clock->label()->text() == text) {
            // Unchanged text returns the very same image object.
            EXPECT_EQ(now, shown) << tick;
        } else {
            EXPECT_NE(now, shown) << tick;
            ++changes;
        }
        // Every tick's sample carries the JPEG of the image that currentImage returns.
        EXPECT_EQ(bytesOf(clock->bufferDisplayLayer->currentSampleBuffer()), UIKit::UIImageJPEGRepresentation(*now, 1.0).value());
        shown = now;
        text = clock->label()->text();
    }
    EXPECT_EQ(changes, 2);

    // The timer likewise: a restart to 00:00 draws 00:00 again.
    auto timer = VideoProvider::create();
    timer->pipType = PiPType::timer;
    auto zero = timer->currentImage();
    // A second call with unchanged text returns the same image.
    EXPECT_EQ(timer->currentImage(), zero);
    timer->startTimerDate = Foundation::Date::now();
    advance(5);
    auto five = timer->currentImage();
    EXPECT_NE(five, zero);
    timer->startTimerDate = Foundation::Date::now();
    // Setting the start date alone leaves the label stale until currentImage runs.
    EXPECT_EQ(timer->label()->text(), "00:05");
    timer->currentImage();
    // The redraw happens even though 00:00 was drawn earlier, because the text changed from 00:05.
    EXPECT_EQ(timer->label()->text(), "00:00");
    EXPECT_TRUE(consoleLines().empty());
}

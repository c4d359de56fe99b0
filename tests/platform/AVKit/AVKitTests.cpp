/*
 * Exercises the sample-buffer display layer, the audio session and a headless picture-in-picture
 * controller on the test harness's virtual clock. The helpers paint an 8×4 bitmap, encode it as
 * JPEG and wrap the bytes in a one-sample buffer, so each test can feed the layer real pictures or
 * broken ones. The picture-in-picture tests wire a layer and a recording delegate into a
 * controller, then drive it with start and stop calls and host-side requests. They call advance()
 * so the controller's deferred host answers run, and the recorded event list pins down the order
 * of the delegate callbacks.
 */
#include "AVFoundation/AVAudioSession.h"
#include "AVFoundation/AVSampleBufferDisplayLayer.h"
#include "AVKit/AVPictureInPictureController.h"
#include "CoreGraphics/CGContext.h"
#include "ImageIO/ImageEncoder.h"
#include "QuillTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace AVKit;
using namespace AVFoundation;
using namespace CoreMedia;
using CoreGraphics::CGRect;

namespace {

// A one-sample buffer over `bytes`, described with `codec`.
CMSampleBufferRef sampleOver(const Foundation::Data& bytes, FourCharCode codec = kCMVideoCodecType_JPEG, int width = 8, int height = 4)
{
    // The heap copy owns the bytes for as long as the block buffer lives. The custom block
    // source's free callback deletes it through refCon, so the caller's Data can go out of scope
    // straight away.
    auto* copy = new Foundation::Data(bytes);
    CMBlockBufferCustomBlockSource source { 0, nullptr, [](void* refCon, void*, std::size_t) { delete static_cast<Foundation::Data*>(refCon); }, copy };
    std::shared_ptr<CMBlockBuffer> block;
    // CFAllocator::Null as the block allocator leaves freeing the memory to the custom source. If
    // creation fails, the copy is deleted here and the caller gets a null sample.
    if (CMBlockBufferCreateWithMemoryBlock(CFAllocator::Default, copy->data(), copy->size(), CFAllocator::Null, &source, 0, copy->size(), 0, block) != noErr) {
        delete copy;
        return nullptr;
    }
    CMVideoFormatDescriptionRef format;
    (void)CMVideoFormatDescriptionCreate(CFAllocator::Default, codec, width, height, nullptr, format);
    // Duration 1/60 s, presentation time zero and no decode time: one frame at the start of the
    // timeline.
    CMSampleTimingInfo timing { CMTimeMake(1, 60), CMTimeMake(0, 60), kCMTimeInvalid };
    std::size_t size = copy->size();
    CMSampleBufferRef sample;
    (void)CMSampleBufferCreateReady(CFAllocator::Default, block, format, 1, 1, &timing, 1, &size, sample);
    return sample;
}

Foundation::Data filledJPEG(CoreGraphics::CGColor colour)
{
    // 8×4 matches sampleOver's default width and height, so the format description agrees with the
    // encoded picture.
    auto context = CoreGraphics::CGContext::createBitmap(8, 4, CoreGraphics::Opaque::Yes);
    context->setFillColor(colour);
    context->fill(CGRect::make(0, 0, 8, 4));
    // value() expects the encode to succeed. Quality 1.0 keeps the flat fill near its exact
    // colour, which the pixel checks rely on.
    return ImageIO::encodeJPEG(*context->makeImage(), 1.0).value();
}

Foundation::Data redJPEG()
{
    return filledJPEG({ 1, 0, 0, 1 });
}

class AVKitTest : public QuillTesting::QuillTest { };

} // namespace

// Status goes from unknown to rendering on a decodable frame and to failed on bytes it cannot
// decode. Only flush brings it back to unknown. The last good frame stays current throughout,
// until flushAndRemoveImage clears it.
TEST_F(AVKitTest, DisplayLayerKeepsTheLastFrameAndRecoversFromFailureByFlush)
{
    auto layer = AVSampleBufferDisplayLayer::create();
    EXPECT_EQ(layer->status(), AVQueuedSampleBufferRenderingStatus::unknown);
    auto good = sampleOver(redJPEG());
    layer->enqueueSampleBuffer(good);
    EXPECT_EQ(layer->status(), AVQueuedSampleBufferRenderingStatus::rendering);
    EXPECT_EQ(layer->currentSampleBuffer(), good);
    auto image = layer->currentFrameImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 8u);
    // (3, 2) lies inside the 8×4 frame. A red channel above 240 shows the red fill survived the
    // JPEG round trip.
    EXPECT_GT(image->pixelAt(3, 2).r, 240);

    // Bytes that are no JPEG: failed, and later frames are dropped until a flush.
    layer->enqueueSampleBuffer(sampleOver({ 1, 2, 3, 4 }));
    EXPECT_EQ(layer->status(), AVQueuedSampleBufferRenderingStatus::failed);
    ASSERT_TRUE(layer->error());
    EXPECT_EQ(layer->error()->code, AVErrorDecodeFailed);
    EXPECT_TRUE(layer->requiresFlushToResumeDecoding());
    auto next = sampleOver(redJPEG());
    layer->enqueueSampleBuffer(next);
    // While the layer is failed, frames are dropped: the first good buffer stays current and the
    // accepted count stays at 1.
    EXPECT_EQ(layer->currentSampleBuffer(), good);
    EXPECT_EQ(layer->acceptedFrameCount(), 1u);

    layer->flush();
    // flush clears the failed status and the need to flush, but it leaves the shown frame alone.
    EXPECT_EQ(layer->status(), AVQueuedSampleBufferRenderingStatus::unknown);
    EXPECT_EQ(layer->currentSampleBuffer(), good); // still shown
    // The same buffer that was dropped before the flush is accepted now.
    layer->enqueueSampleBuffer(next);
    EXPECT_EQ(layer->status(), AVQueuedSampleBufferRenderingStatus::rendering);
    EXPECT_EQ(layer->currentSampleBuffer(), next);

    layer->flush();
    // Valid JPEG bytes labelled with another codec type fail on their format rather than on
    // decoding, so the error code differs from the earlier one.
    layer->enqueueSampleBuffer(sampleOver(redJPEG(), fourCharCode("avc1")));
    EXPECT_EQ(layer->error()->code, AVErrorFormatUnsupported);
    // Unlike flush, this also drops the shown buffer and its decoded image.
    layer->flushAndRemoveImage();
    EXPECT_FALSE(layer->currentSampleBuffer());
    EXPECT_FALSE(layer->currentFrameImage());
}

// A window that keeps a picture of the layer hears of each new picture, and
// of nothing else: a still picture comes as the same bytes again and again.
TEST_F(AVKitTest, DisplayLayerMarksItselfForDisplayForEachNewPictureOnly)
{
    auto layer = AVSampleBufferDisplayLayer::create();
    auto serial = layer->contentsSerial();
    // Each step names a change, performs it and says whether it should bump the contents serial,
    // which marks the layer for display.
    struct Step {
        const char* name;
        std::function<void()> change;
        bool drawsAgain;
    };
    const std::vector<Step> steps = {
        { "first frame", [&] { layer->enqueueSampleBuffer(sampleOver(redJPEG())); }, true },
        { "the same picture again", [&] { layer->enqueueSampleBuffer(sampleOver(redJPEG())); }, false },
        { "another picture", [&] { layer->enqueueSampleBuffer(sampleOver(filledJPEG({ 0.1, 0.6, 0.9, 1 }))); }, true },
        { "a frame it cannot use", [&] { layer->enqueueSampleBuffer(sampleOver({ 1, 2, 3, 4 })); }, false },
        { "flushed: the picture stays", [&] { layer->flush(); }, false },
        { "picture removed", [&] { layer->flushAndRemoveImage(); }, true },
        { "removed again: nothing shown", [&] { layer->flushAndRemoveImage(); }, false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // The comparison is against the serial after the previous step, so each step is judged
        // only on its own change.
        EXPECT_EQ(layer->contentsSerial() != serial, step.drawsAgain);
        serial = layer->contentsSerial();
    }
}

TEST_F(AVKitTest, VideoGravityPlacesThePicture)
{
    auto bounds = CGRect::make(0, 0, 100, 100);
    // Aspect fit: the 200×100 picture scales by 0.5 to 100×50 and is centred vertically at (100 −
    // 50) / 2 = 25.
    EXPECT_EQ(AVSampleBufferDisplayLayer::videoRect(AVLayerVideoGravity::resizeAspect, bounds, { 200, 100 }), CGRect::make(0, 25, 100, 50));
    // Aspect fill: the picture scales by 1 so it covers the 100-point height. At 200 wide it is
    // centred horizontally at (100 − 200) / 2 = −50.
    EXPECT_EQ(AVSampleBufferDisplayLayer::videoRect(AVLayerVideoGravity::resizeAspectFill, bounds, { 200, 100 }), CGRect::make(-50, 0, 200, 100));
    // Plain resize stretches the picture to the bounds, whatever its shape.
    EXPECT_EQ(AVSampleBufferDisplayLayer::videoRect(AVLayerVideoGravity::resize, bounds, { 200, 100 }), bounds);
}

TEST_F(AVKitTest, AudioSessionSetsAndReportsInjectedErrors)
{
    // The session is one shared instance for the whole process, so the test sets each value it
    // later checks.
    auto& session = AVAudioSession::sharedInstance();
    EXPECT_TRUE(session.setCategory(AVAudioSessionCategory::playback, AVAudioSessionMode::moviePlayback).ok());
    EXPECT_TRUE(session.setActive(Activation::Yes).ok());
    EXPECT_EQ(session.category(), AVAudioSessionCategory::playback);
    EXPECT_EQ(session.mode(), AVAudioSessionMode::moviePlayback);
    EXPECT_TRUE(session.isActive());

    // The injected error applies only to the next setActive call, and its code reaches the caller
    // unchanged.
    session.failNextSetActive(Foundation::Error::make("NSOSStatusErrorDomain", 561017449, "busy"));
    auto failed = session.setActive(Activation::No);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, 561017449);
    // A failed deactivation leaves the session active. The following call, with no injection
    // pending, succeeds.
    EXPECT_TRUE(session.isActive());
    EXPECT_TRUE(session.setActive(Activation::No).ok());
    EXPECT_FALSE(session.isActive());
}

namespace {

// Implements both delegate interfaces and logs each callback as a string, so a test can compare
// the whole sequence in one check.
struct Recorder : AVPictureInPictureControllerDelegate, AVPictureInPictureSampleBufferPlaybackDelegate {
    std::vector<std::string> events;
    void pictureInPictureControllerWillStartPictureInPicture(AVPictureInPictureController&) override { events.push_back("willStart"); }
    void pictureInPictureControllerDidStartPictureInPicture(AVPictureInPictureController&) override { events.push_back("didStart"); }
    void failedToStartPictureInPictureWithError(AVPictureInPictureController&, const Foundation::Error& e) override
    {
        events.push_back("failed: " + e.localizedDescription());
    }
    void pictureInPictureControllerWillStopPictureInPicture(AVPictureInPictureController&) override { events.push_back("willStop"); }
    void pictureInPictureControllerDidStopPictureInPicture(AVPictureInPictureController&) override { events.push_back("didStop"); }
    void setPlaying(AVPictureInPictureController&, bool playing) override { events.push_back(playing ? "play" : "pause"); }
    CMTimeRange pictureInPictureControllerTimeRangeForPlayback(AVPictureInPictureController&) override
    {
        // An unbounded playback range. The controller reports it back through lastPlaybackState.
        return CMTimeRangeMake(kCMTimeNegativeInfinity, kCMTimePositiveInfinity);
    }
    bool pictureInPictureControllerIsPlaybackPaused(AVPictureInPictureController&) override { return false; }
    void didTransitionToRenderSize(AVPictureInPictureController&, CMVideoDimensions size) override
    {
        events.push_back("size " + std::to_string(size.width) + "x" + std::to_string(size.height));
    }
    void skipByInterval(AVPictureInPictureController&, CMTime, std::function<void()> done) override
    {
        events.push_back("skip");
        // Completes the skip at once, so the caller's completion runs inside hostRequestSkip.
        done();
    }
    void restoreUserInterfaceForPictureInPictureStop(AVPictureInPictureController&, std::function<void(bool)> done) override
    {
        events.push_back("restore");
        // Keeps the completion instead of calling it, so the test decides when restoring the user
        // interface finishes.
        pendingRestore = std::move(done);
    }
    std::function<void(bool)> pendingRestore;
};

} // namespace

TEST_F(AVKitTest, HeadlessPictureInPictureMovesBetweenStatesWhenAsked)
{
    EXPECT_TRUE(AVPictureInPictureController::isPictureInPictureSupported());
    auto layer = AVSampleBufferDisplayLayer::create();
    layer->enqueueSampleBuffer(sampleOver(redJPEG()));
    auto recorder = std::make_shared<Recorder>();
    auto controller = AVPictureInPictureController::create(AVPictureInPictureControllerContentSource::create(layer, recorder));
    controller->setDelegate(recorder);

    // Initial reports the current value as soon as the observation starts, and New reports each
    // later change.
    std::vector<std::optional<bool>> seen;
    auto observation = controller->observeIsPictureInPicturePossible(
        Foundation::NSKeyValueObservingOptionNew | Foundation::NSKeyValueObservingOptionInitial,
        [&](AVPictureInPictureController&, const Foundation::KeyValueObservedChange<bool>& change) { seen.push_back(change.newValue); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], false);

    // Starting before the host has reported that picture in picture is possible goes straight to
    // the failure callback, with no willStart.
    controller->startPictureInPicture(); // not possible yet
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "failed: Picture in picture is not possible now" }));
    recorder->events.clear();

    // advance(0) runs the deferred host answer that makes picture in picture possible, and the
    // observer hears it.
    advance(0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], true);
    EXPECT_TRUE(controller->isPictureInPicturePossible());

    controller->startPictureInPicture();
    controller->startPictureInPicture(); // already starting: nothing more
    EXPECT_FALSE(controller->isPictureInPictureActive());
    // The controller becomes active only once the host's deferred answer runs. The events show
    // willStart, the render size of the enqueued 8×4 frame, then didStart.
    advance(0);
    EXPECT_TRUE(controller->isPictureInPictureActive());
    ASSERT_TRUE(controller->lastPlaybackState());
    EXPECT_TRUE(controller->lastPlaybackState()->timeRange.duration.isPositiveInfinity());
    EXPECT_FALSE(controller->lastPlaybackState()->paused);

    bool skipped = false;
    // The recorder completes skips synchronously, so skipped is already true. setPlaying(false) is
    // logged as pause.
    controller->hostRequestSkip(CMTimeMake(15, 1), [&] { skipped = true; });
    controller->hostRequestSetPlaying(false);
    EXPECT_TRUE(skipped);

    controller->stopPictureInPicture();
    advance(0);
    EXPECT_FALSE(controller->isPictureInPictureActive());
    // The second start added nothing: there is one willStart, and the stop appears as a single
    // willStop/didStop pair.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "willStart", "size 8x4", "didStart", "skip", "pause", "willStop", "didStop" }));

    // A stopped observation hears nothing more; a host failure reaches the delegate.
    observation->invalidate();
    // After invalidate, toggling possibility off and on adds nothing to seen.
    controller->hostSetPossible(false);
    EXPECT_EQ(seen.size(), 2u);
    controller->hostSetPossible(true);
    recorder->events.clear();
    controller->startPictureInPicture();
    // The failure arrives before the deferred start answer runs, and the controller ignores that
    // later answer.
    controller->hostDidFailToStart(Foundation::Error::make("Host", 1, "no window"));
    advance(0); // the host's late success is ignored after a failure
    EXPECT_FALSE(controller->isPictureInPictureActive());
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "willStart", "failed: no window" }));
}

// Dropping the controller before its deferred host work runs must not reach the delegate, which
// outlives the controller.
TEST_F(AVKitTest, ControllerGoneBeforeTheHostAnswersIsHarmless)
{
    auto layer = AVSampleBufferDisplayLayer::create();
    auto recorder = std::make_shared<Recorder>();
    {
        auto controller = AVPictureInPictureController::create(AVPictureInPictureControllerContentSource::create(layer, recorder));
        controller->setDelegate(recorder);
    }
    // advance(1) gives anything the controller scheduled time to run.
    advance(1);
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(AVKitTest, BackToTheAppRestoresBeforeTheWindowCloses)
{
    auto layer = AVSampleBufferDisplayLayer::create();
    auto recorder = std::make_shared<Recorder>();
    auto controller = AVPictureInPictureController::create(AVPictureInPictureControllerContentSource::create(layer, recorder));
    controller->setDelegate(recorder);
    // A restore request while inactive is ignored, so the start that follows is a normal one.
    controller->hostRequestRestore(); // not active: nothing
    advance(0);
    controller->startPictureInPicture();
    advance(0);
    recorder->events.clear();

    controller->hostRequestRestore();
    controller->hostRequestRestore(); // already stopping
    // The second request is ignored, so only one willStop/restore pair appears.
    advance(1);
    // The window waits for the delegate's answer.
    EXPECT_TRUE(controller->isPictureInPictureActive());
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "willStop", "restore" }));
    ASSERT_TRUE(recorder->pendingRestore);
    // Answering true lets the window close. didStop arrives on the next turn of the loop.
    recorder->pendingRestore(true);
    advance(0);
    EXPECT_FALSE(controller->isPictureInPictureActive());
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "willStop", "restore", "didStop" }));

    // A delegate that keeps the default closes at once.
    struct Plain : AVPictureInPictureControllerDelegate {
        std::vector<std::string> events;
        void pictureInPictureControllerWillStopPictureInPicture(AVPictureInPictureController&) override { events.push_back("willStop"); }
        void pictureInPictureControllerDidStopPictureInPicture(AVPictureInPictureController&) override { events.push_back("didStop"); }
    };
    auto plain = std::make_shared<Plain>();
    controller->setDelegate(plain);
    controller->startPictureInPicture();
    advance(0);
    // With no restore handler, the stop runs straight through to didStop without waiting.
    controller->hostRequestRestore();
    advance(0);
    EXPECT_EQ(plain->events, (std::vector<std::string> { "willStop", "didStop" }));
}

// The player on real GStreamer: the app's generated onboarding videos decode
// into the player layer, play to their end, loop when the caller seeks back,
// and leave no pipeline behind. Media runs in real time, so these tests run
// the main loop until something happens (with a watchdog) instead of
// advancing virtual time.
#include "AVFoundation/AVPlayer.h"
#include "AVFoundation/AVPlayerLayer.h"
#include "AVFoundation/VideoPipeline.h"
#include "CoreGraphics/CGContext.h"
#include "Foundation/Bundle.h"
#include "Foundation/NotificationCenter.h"
#include "QuillTest.h"

#include <fstream>

using namespace AVFoundation;

namespace {

// Fixture for the player tests: it finds the bundled onboarding videos and counts an item's end
// notifications.
class AVPlayerTest : public QuillTesting::QuillTest {
protected:
    // Looks up onboarding_<page>.mov in the main bundle. If the file is absent, it records a
    // non-fatal failure and returns a URL to a path that does not exist, so the test goes on and
    // its item fails instead of the test reading an empty optional.
    static Foundation::URL video(int page)
    {
        auto path = Foundation::Bundle::main().path("onboarding_" + std::to_string(page), "mov");
        EXPECT_TRUE(path) << "the onboarding videos are made by the build";
        return Foundation::URL::fileURLWithPath(path.value_or("/missing.mov"));
    }

    // Counts the end notifications of `item` while the object lives.
    struct EndCounter {
        // The observer is delivered on the main queue and its closure captures this, so the
        // destructor's removeObserver must run before the counter goes away.
        EndCounter(const std::shared_ptr<AVPlayerItem>& item, std::function<void()> then = nullptr)
        {
            token = Foundation::NotificationCenter::defaultCenter().addObserver(AVPlayerItemDidPlayToEndTimeNotification, item,
                &Foundation::OperationQueue::main(), [this, then](const Foundation::Notification&) {
                    // The count rises before `then` runs, so the callback already sees this end
                    // counted.
                    ++count;
                    if (then)
                        then();
                });
        }
        ~EndCounter() { Foundation::NotificationCenter::defaultCenter().removeObserver(token); }
        int count { 0 };
        Foundation::NotificationCenter::ObserverToken token;
    };
};

TEST_F(AVPlayerTest, AVideoDecodesIntoThePlayerLayerFillingItByAspect)
{
    auto player = AVPlayer::create(video(1));
    auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
    layer->setVideoGravity(AVLayerVideoGravity::resizeAspectFill);
    layer->setFrame(CoreGraphics::CGRect::make(0, 0, 390, 844));
    // Nothing has been decoded before play, so the layer is not yet ready.
    EXPECT_FALSE(layer->isReadyForDisplay());
    player->play();
    player->setMuted(true);
    // Waits for three decoded frames so the status, rate and layer contents below have settled.
    ASSERT_TRUE(runUntil([&] { return player->currentItem()->frameCount() >= 3; }));
    EXPECT_EQ(player->currentItem()->status(), AVPlayerItemStatus::readyToPlay);
    EXPECT_EQ(player->rate(), 1.0f);
    EXPECT_TRUE(player->isMuted());
    auto frame = layer->contents();
    ASSERT_TRUE(frame);
    // The layer holds the frame at the video's own 144×256 size, not the 390×844 layer size.
    EXPECT_EQ(frame->width(), 144u);
    EXPECT_EQ(frame->height(), 256u);
    EXPECT_NEAR(CoreMedia::CMTimeGetSeconds(player->currentItem()->duration()), 2.0, 0.05);

    // Aspect fill: the 9:16 picture covers all of a taller layer, edge to edge.
    auto context = CoreGraphics::CGContext::createBitmap(390, 844, CoreGraphics::Opaque::No);
    ASSERT_TRUE(context);
    layer->renderInContext(*context);
    auto image = context->makeImage();
    // The bitmap is not opaque, so any uncovered pixel would keep alpha 0. For fill, the scale is
    // max(390/144 ≈ 2.71, 844/256 ≈ 3.30) = 3.30, which gives about 475×844 and overflows the
    // 390-wide layer. Each corner and the centre should therefore read alpha 255.
    for (auto [x, y] : { std::pair { 0, 0 }, { 389, 0 }, { 0, 843 }, { 389, 843 }, { 195, 422 } })
        EXPECT_EQ(image->pixelAt(x, y).a, 255) << x << "," << y;
}

TEST_F(AVPlayerTest, AtTheEndTheActionAtItemEndAppliesAndSeekingToZeroLoops)
{
    auto paused = AVPlayer::create(video(2));
    EndCounter pausedEnds(paused->currentItem());
    paused->play();
    ASSERT_TRUE(runUntil([&] { return pausedEnds.count == 1; }));
    EXPECT_EQ(paused->rate(), 0.0f) << "the default action at item end pauses";

    auto looping = AVPlayer::create(video(3));
    // With action none, the player keeps its rate at the end, so the callback can seek back and
    // play again.
    looping->setActionAtItemEnd(AVPlayerActionAtItemEnd::none);
    auto item = looping->currentItem();
    std::uint64_t framesAtFirstEnd = 0;
    EndCounter loops(item, [&] {
        EXPECT_EQ(looping->rate(), 1.0f) << "action none leaves the player playing";
        // Only the first end sets the baseline, because framesAtFirstEnd is still 0 at that point.
        if (!framesAtFirstEnd)
            framesAtFirstEnd = item->frameCount();
        looping->seekToTime(CoreMedia::kCMTimeZero);
        looping->play();
    });
    looping->play();
    ASSERT_TRUE(runUntil([&] { return loops.count == 2; }));
    EXPECT_EQ(looping->currentItem(), item) << "the same item plays again";
    // The seek reuses the same item, so its frame count keeps growing through the second round.
    EXPECT_GT(item->frameCount(), framesAtFirstEnd + 10) << "the second round decoded its frames too";
}

TEST_F(AVPlayerTest, AFileThatIsMissingOrNotMediaFailsTheItemAndShowsNothing)
{
    QuillTesting::TemporaryDirectory folder;
    auto damaged = folder.path() / "damaged.mov";
    // A file with the right extension but text content, so opening it fails while decoding rather
    // than while finding the file.
    std::ofstream(damaged) << "this is not a QuickTime movie";
    for (auto& path : { folder.path() / "missing.mov", damaged }) {
        auto player = AVPlayer::create(Foundation::URL::fileURLWithPath(path));
        auto layer = AVPlayerLayer::playerLayerWithPlayer(player);
        std::vector<AVPlayerItemStatus> seen;
        // With only the New option, no initial value is reported, so `seen` lists status changes
        // alone. Exactly one failed entry means no intermediate status was published.
        auto token = player->currentItem()->observeStatus(Foundation::NSKeyValueObservingOptionNew,
            [&](AVPlayerItem&, const auto& change) { seen.push_back(*change.newValue); });
        player->play();
        ASSERT_TRUE(runUntil([&] { return player->currentItem()->status() == AVPlayerItemStatus::failed; })) << path;
        EXPECT_EQ(seen, std::vector { AVPlayerItemStatus::failed });
        ASSERT_TRUE(player->currentItem()->error());
        EXPECT_FALSE(player->currentItem()->error()->localizedDescription().empty());
        EXPECT_FALSE(layer->isReadyForDisplay());
    }
}

TEST_F(AVPlayerTest, ReleasingAPlayingPlayerStopsItsPipelineAndNoLateFrameArrives)
{
    {
        auto player = AVPlayer::create(video(4));
        player->play();
        ASSERT_TRUE(runUntil([&] { return player->currentItem()->frameCount() >= 1; }));
        EXPECT_EQ(VideoPipeline::liveCount(), 1);
        EXPECT_EQ(AVPlayer::liveCount(), 1);
    }
    EXPECT_EQ(VideoPipeline::liveCount(), 0);
    EXPECT_EQ(AVPlayer::liveCount(), 0);
    // Blocks the pipeline queued before it stopped find it gone.
    advance(0.1);
}

TEST_F(AVPlayerTest, APlayerReleasedWhileGStreamerFinishesItsStartOrASeekLeavesNoPipelineBehind)
{
    // GStreamer completes the start to playing, and a seek while playing, on
    // a thread of its own, which holds the pipeline meanwhile.
    for (int round = 0; round < 120; ++round) {
        {
            // The rounds cycle through videos 1–4. Two rounds in three release the player right
            // after play(). Every third round (round % 3 == 2) waits for a frame, then seeks and
            // releases during that seek.
            auto player = AVPlayer::create(video(1 + round % 4));
            player->play();
            if (round % 3 == 2) {
                ASSERT_TRUE(runUntil([&] { return player->currentItem()->frameCount() >= 1; }));
                player->seekToTime(CoreMedia::kCMTimeZero);
            }
        }
        ASSERT_EQ(VideoPipeline::liveCount(), 0) << "round " << round;
    }
}

} // namespace

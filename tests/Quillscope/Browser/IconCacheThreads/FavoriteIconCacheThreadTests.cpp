// The home screen's icon cache with its decodes running on the background
// pool at once: every request answered once, on the main thread, with its
// own icon; one decode per icon however often it is asked for; and a cache
// dropped while decodes are under way answers nobody.
#include "QuillTest.h"

#include "Browser/FavoriteIconCache.h"
#include "CoreGraphics/CGContext.h"
#include "Foundation/RunLoop.h"
#include "ImageIO/ImageEncoder.h"

#include <map>

using Quillscope::FavoriteIconCache;

namespace {

Foundation::Data solidPNG(std::size_t side, double red)
{
    auto context = CoreGraphics::CGContext::createBitmap(side, side, CoreGraphics::Opaque::Yes);
    context->setFillColor({ red, 0, 1, 1 });
    context->fill(CoreGraphics::CGRect::make(0, 0, double(side), double(side)));
    return ImageIO::encodePNG(*context->makeImage()).value();
}

class FavoriteIconCacheThreadTest : public QuillTesting::QuillTest { };

TEST_F(FavoriteIconCacheThreadTest, ManyIconsAtOnceEachDecodedOnceAndAnsweredOnTheMainThread)
{
    constexpr int Icons = 24;
    auto cache = FavoriteIconCache::create();
    std::map<int, int> answers;
    std::map<int, std::uint8_t> reds;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < Icons; ++i) {
            auto bytes = i % 6 == 5 ? Foundation::Data { 'n', 'o' } : solidPNG(256, double(i) / Icons);
            auto key = FavoriteIconCache::keyFor(i + 1, bytes, 64);
            cache->decode(key, bytes, [&, i](const std::shared_ptr<UIKit::UIImage>& image) {
                EXPECT_TRUE(Foundation::RunLoop::isMainThread());
                ++answers[i];
                if (i % 6 == 5) {
                    EXPECT_EQ(image, nullptr) << i;
                    return;
                }
                ASSERT_TRUE(image) << i;
                EXPECT_EQ(image->cgImage()->width(), 64u) << i; // 256 reduced by 4, still covering 64
                reds[i] = image->cgImage()->pixelAt(10, 10).r;
            });
        }
    }
    EXPECT_TRUE(answers.empty()); // never inside decode()
    ASSERT_TRUE(runUntil([&] { return cache->decodesPending() == 0; }, 30));
    EXPECT_EQ(cache->decodesStarted(), std::size_t(Icons));
    for (int i = 0; i < Icons; ++i) {
        EXPECT_EQ(answers[i], 3) << i;
        if (i % 6 != 5) {
            EXPECT_NEAR(reds[i], 255.0 * i / Icons, 1.5) << i;
        }
    }
}

TEST_F(FavoriteIconCacheThreadTest, ACacheDroppedWhileDecodingAnswersNobody)
{
    bool answered = false;
    auto bytes = solidPNG(512, 1);
    {
        auto cache = FavoriteIconCache::create();
        for (int i = 0; i < 8; ++i)
            cache->decode(FavoriteIconCache::keyFor(i + 1, bytes, 32), bytes, [&](const auto&) { answered = true; });
    }
    // The decodes finish on the pool and hand their answers to the main
    // queue, where they find the cache gone. A later cache's decode, queued
    // behind them, is waited for (under the sanitizers a late answer that
    // reached the dropped cache would be caught as it happened).
    auto probe = FavoriteIconCache::create();
    probe->decode(FavoriteIconCache::keyFor(100, bytes, 32), bytes, [](const auto&) { });
    ASSERT_TRUE(runUntil([&] { return probe->decodesPending() == 0; }, 30));
    EXPECT_FALSE(answered);
}

} // namespace

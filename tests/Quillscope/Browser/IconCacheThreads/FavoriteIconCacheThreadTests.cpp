// The home screen's icon cache with its decodes running on the background
// pool at once: every request answered once, on the main thread, with its
// own icon; one decode per icon however often it is asked for; and a cache
// dropped while decodes are under way answers nobody.
#include "QuillTest.h"

#include "Browser/FavoriteIconCache.h"
#include "CoreGraphics/CGContext.h"
#include "Foundation/RunLoop.h"
#include "ImageIO/ImageEncoder.h"

#include "LargePNG.h"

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

// Large icons a site may well serve, all within the file cap, for the tiles of
// ordinary and HiDPI windows: each shows, decoded small and never into more
// pixels than the cap (reduced a step past the tile's size when covering it
// would pass the cap).
TEST_F(FavoriteIconCacheThreadTest, LargeIconsWithinTheFileCapShowDecodedSmall)
{
    using QuillTesting::PNGInterlace;
    struct Case {
        const char* what;
        std::size_t width, height;
        PNGInterlace interlace;
        std::size_t tile;
        std::size_t decodedWidth, decodedHeight;
    };
    const Case cases[] = {
        { "interlaced 2048 x 2048", 2048, 2048, PNGInterlace::adam7, 192, 205, 205 },
        { "interlaced 2048 x 2048, HiDPI tile", 2048, 2048, PNGInterlace::adam7, 576, 683, 683 },
        { "1100 x 1100, HiDPI tile", 1100, 1100, PNGInterlace::none, 576, 550, 550 },
        { "1025 x 1025", 1025, 1025, PNGInterlace::none, 608, 513, 513 },
        { "16000 x 1000", 16000, 1000, PNGInterlace::none, 576, 4000, 250 },
        { "4096 x 4096, the file cap", 4096, 4096, PNGInterlace::none, 608, 683, 683 },
    };
    auto cache = FavoriteIconCache::create();
    std::map<int, std::shared_ptr<UIKit::UIImage>> images;
    int recordID = 0;
    for (auto& c : cases) {
        auto bytes = QuillTesting::colourPNG(c.width, c.height, [](std::size_t, std::size_t) { return QuillTesting::PNGPixel { 255, 0, 0, 255 }; },
            c.interlace);
        ++recordID;
        cache->decode(FavoriteIconCache::keyFor(recordID, bytes, c.tile), bytes,
            [&images, recordID](const std::shared_ptr<UIKit::UIImage>& image) { images[recordID] = image; });
    }
    ASSERT_TRUE(runUntil([&] { return cache->decodesPending() == 0; }, 120));
    recordID = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = images[++recordID];
        ASSERT_TRUE(image) << "not shown";
        auto bitmap = image->cgImage();
        EXPECT_EQ(bitmap->width(), c.decodedWidth);
        EXPECT_EQ(bitmap->height(), c.decodedHeight);
        EXPECT_LE(bitmap->width() * bitmap->height(), FavoriteIconCache::maximumPixelCount);
        EXPECT_EQ(bitmap->pixelAt(bitmap->width() / 2, bitmap->height() / 2), (CoreGraphics::RGBA8 { 255, 0, 0, 255 }));
    }
}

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

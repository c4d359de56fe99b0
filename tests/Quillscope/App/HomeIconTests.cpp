// Site icons on the real home screen: which icon a tile shows (an image name
// first, then stored bytes, else the placeholder while the site is asked),
// bytes that do not decode or are far too large to, each icon decoded once
// and off the main thread, and an icon that comes back for a tile that has
// moved on to another favourite. Read from the drawn window's pixels.
#include "MainFrameTestSupport.h"

#include "Browser/FavoriteCollectionViewCell.h"
#include "Browser/FavoriteIconCache.h"
#include "Browser/MainViewController.h"
#include "CoreGraphics/CGContext.h"
#include "ImageIO/ImageEncoder.h"
#include "UIKit/UIViewRendering.h"

#include "LargePNG.h"

using Quillscope::DatabaseService;
using Quillscope::FavoriteCollectionViewCell;
using Quillscope::MainViewController;
using CoreGraphics::RGBA8;

namespace {

Foundation::Data solidPNG(std::size_t side, CoreGraphics::CGColor colour)
{
    auto context = CoreGraphics::CGContext::createBitmap(side, side, CoreGraphics::Opaque::Yes);
    context->setFillColor(colour);
    context->fill(CoreGraphics::CGRect::make(0, 0, double(side), double(side)));
    return ImageIO::encodePNG(*context->makeImage()).value();
}

const RGBA8 red { 255, 0, 0, 255 };
const RGBA8 blue { 0, 0, 255, 255 };

class HomeIconTest : public QuillTesting::MainFrameTest {
protected:
    std::shared_ptr<MainViewController> home() const
    {
        return std::static_pointer_cast<MainViewController>(selectedStack()->viewControllers().front());
    }

    std::shared_ptr<Quillscope::FavoriteObject> store(const std::string& title, std::optional<Foundation::Data> bytes,
        std::optional<std::string> imageName = std::nullopt, const std::string& url = "")
    {
        auto favorite = Quillscope::FavoriteObject::create();
        favorite->title = title;
        favorite->urlString = url; // no address: no icon lookup leaves the app
        favorite->_imageData = bytes;
        favorite->imageName = imageName;
        EXPECT_TRUE(DatabaseService::shared().add(favorite).ok());
        return favorite;
    }

    std::shared_ptr<UIKit::UIImageView> logoOf(const std::string& title) const
    {
        for (auto& cell : home()->collection.lock()->visibleCells()) {
            auto tile = std::dynamic_pointer_cast<FavoriteCollectionViewCell>(cell);
            if (tile && tile->lTitle.lock()->text() == title)
                return tile->ivLogo.lock();
        }
        ADD_FAILURE() << "no tile shows " << title;
        return nullptr;
    }

    // The window as drawn, at the centre of the tile's icon.
    RGBA8 iconPixel(const std::string& title) const
    {
        auto logo = logoOf(title);
        if (!logo)
            return {};
        auto size = window->bounds().size;
        auto frame = CoreGraphics::CGContext::createBitmap(std::size_t(size.width), std::size_t(size.height), CoreGraphics::Opaque::Yes);
        UIKit::renderInContext(*window, *frame);
        auto centre = logo->convertPointTo({ logo->bounds().width() / 2, logo->bounds().height() / 2 }, nullptr);
        return frame->makeImage()->pixelAt(std::size_t(centre.x), std::size_t(centre.y));
    }

    bool decodesSettle() { return runUntil([&] { return home()->iconCache()->decodesPending() == 0; }, 20); }

    std::shared_ptr<UIKit::UIImage> placeholder = UIKit::UIImage::named("img_fav_placeholder");
};

TEST_F(HomeIconTest, EachTileShowsTheIconItsFavouriteCallsFor)
{
    auto redPNG = solidPNG(512, { 1, 0, 0, 1 });
    Foundation::Data notAnImage { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' };
    auto huge = QuillTesting::oneBitPNG(16384, 16384);
    store("Named", redPNG, "i_favorites");
    store("Unnamed", redPNG, "");
    store("Missing", redPNG, "no-such-image");
    store("Bytes", redPNG);
    store("Garbage", notAnImage);
    store("Huge", huge);
    store("Nothing", std::nullopt);
    showTabs();

    // An image name wins over bytes, whatever it names; decoding never holds up the screen.
    EXPECT_EQ(logoOf("Named")->image(), UIKit::UIImage::named("i_favorites"));
    EXPECT_EQ(logoOf("Unnamed")->image(), nullptr);
    EXPECT_EQ(logoOf("Missing")->image(), nullptr);
    ASSERT_TRUE(decodesSettle());
    EXPECT_EQ(iconPixel("Bytes"), red);
    // Decoded no larger than the tile shows it.
    auto decoded = logoOf("Bytes")->image()->cgImage();
    EXPECT_LT(decoded->width(), 512u);
    EXPECT_GE(double(decoded->width()), logoOf("Bytes")->bounds().width() * UIKit::UIScreen::main().scale());
    // Bytes that are no image, or too large to read, leave the icon empty and stay stored.
    EXPECT_EQ(logoOf("Garbage")->image(), nullptr);
    EXPECT_EQ(logoOf("Huge")->image(), nullptr);
    EXPECT_EQ(logoOf("Nothing")->image(), placeholder);
    auto stored = DatabaseService::shared().favorites();
    for (auto favorite : stored) {
        if (favorite->title() == "Garbage") {
            EXPECT_EQ(favorite->_imageData(), notAnImage);
        }
        if (favorite->title() == "Huge") {
            EXPECT_EQ(favorite->_imageData(), huge);
        }
    }
}

// Large icons within the file cap (an interlaced one, a very wide one) show,
// decoded small.
TEST_F(HomeIconTest, LargeIconsWithinTheFileCapShow)
{
    auto allRed = [](std::size_t, std::size_t) { return QuillTesting::PNGPixel { 255, 0, 0, 255 }; };
    store("Interlaced", QuillTesting::colourPNG(2048, 2048, allRed, QuillTesting::PNGInterlace::adam7));
    store("Wide", QuillTesting::colourPNG(16000, 1000, allRed));
    showTabs();
    ASSERT_TRUE(decodesSettle());
    for (auto title : { "Interlaced", "Wide" }) {
        ASSERT_TRUE(logoOf(title)->image()) << title << " is not shown";
        EXPECT_EQ(iconPixel(title), red) << title;
        auto decoded = logoOf(title)->image()->cgImage();
        EXPECT_LE(decoded->width() * decoded->height(), Quillscope::FavoriteIconCache::maximumPixelCount) << title;
    }
}

TEST_F(HomeIconTest, AnIconIsDecodedOnceOffTheMainThreadAndShownAtOnceOnReloads)
{
    store("Red", solidPNG(64, { 1, 0, 0, 1 }));
    store("Blue", solidPNG(64, { 0, 0, 1, 1 }));
    store("Huge", QuillTesting::oneBitPNG(16384, 16384));
    showTabs();
    ASSERT_TRUE(decodesSettle());
    auto cache = home()->iconCache();
    EXPECT_EQ(cache->decodesStarted(), 3u);
    for (int reload = 0; reload < 3; ++reload) {
        home()->collection.lock()->reloadData();
        home()->collection.lock()->layoutIfNeeded();
        // No placeholder in between: the decoded icon is there as the tile is configured.
        EXPECT_EQ(iconPixel("Red"), red);
        EXPECT_EQ(iconPixel("Blue"), blue);
        EXPECT_EQ(logoOf("Huge")->image(), nullptr);
    }
    EXPECT_EQ(cache->decodesStarted(), 3u);
}

TEST_F(HomeIconTest, AnIconDecodedForATileThatMovedOnIsNotShownThere)
{
    store("Red", solidPNG(64, { 1, 0, 0, 1 }));
    store("Blue", solidPNG(64, { 0, 0, 1, 1 }));
    // Home laid out, the main loop not yet run: the decodes for "Blue" (the
    // first tile) and "Red" have started and cannot have answered.
    tabs = Quillscope::TabBarViewController::create();
    window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    ASSERT_EQ(home()->iconCache()->decodesPending(), 2u);
    auto tileThatShowedBlue = logoOf("Blue");
    // Before they answer the grid reloads, and the two tiles trade favourites.
    home()->collection.lock()->reloadData();
    home()->collection.lock()->layoutIfNeeded();
    ASSERT_EQ(logoOf("Red"), tileThatShowedBlue);
    ASSERT_TRUE(decodesSettle());
    EXPECT_EQ(iconPixel("Red"), red);
    EXPECT_EQ(iconPixel("Blue"), blue);
    EXPECT_EQ(home()->iconCache()->decodesStarted(), 2u);
}

} // namespace

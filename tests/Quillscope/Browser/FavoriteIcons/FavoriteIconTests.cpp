// A favourite's icon from a real site on 127.0.0.1, on the real home screen:
// the tile asks the site, the bytes are stored on the favourite and shown on
// the tile, and never asked for again; an icon that comes late, for a
// favourite deleted meanwhile or for a tile that has moved on to another
// favourite, goes nowhere it does not belong. The icon step on its own
// (FavoriteObject::loadIconData) answers as the link metadata allows.
#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include "Browser/DatabaseService.h"
#include "Browser/FavoriteCollectionViewCell.h"
#include "Browser/MainViewController.h"
#include "CoreGraphics/CGContext.h"
#include "Foundation/DispatchQueue.h"
#include "ImageIO/ImageEncoder.h"
#include "LinkPresentation/LPMetadataProvider.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewRendering.h"
#include "UIKit/UIWindow.h"

using namespace Quillscope;
using QuillTesting::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;
using CoreGraphics::RGBA8;
using namespace std::chrono_literals;

namespace {

// Draws a 32×32 opaque bitmap filled with one colour and returns its PNG bytes as a string, the
// form the server serves and the tests compare.
std::string solidPNG(CoreGraphics::CGColor colour)
{
    auto context = CoreGraphics::CGContext::createBitmap(32, 32, CoreGraphics::Opaque::Yes);
    context->setFillColor(colour);
    context->fill(CoreGraphics::CGRect::make(0, 0, 32, 32));
    auto png = ImageIO::encodePNG(*context->makeImage()).value();
    return std::string(png.begin(), png.end());
}

// Pixels expected where the icons are drawn: solidPNG({1,0,0,1}) draws red and solidPNG({0,0,1,1})
// blue, the 0–1 components becoming 0–255 bytes.
const RGBA8 red { 255, 0, 0, 255 };
const RGBA8 blue { 0, 0, 255, 255 };

class FavoriteIconTest : public QuillTesting::RealTimeQuillTest {
protected:
    void SetUp() override { server.start(); }
    ~FavoriteIconTest() override { window.reset(); }

    // Saves a favourite for a server path; given bytes, it starts out with an icon, so its tile
    // has no need to fetch one.
    std::shared_ptr<FavoriteObject> stored(const std::string& title, const std::string& path,
        std::optional<std::string> bytes = std::nullopt)
    {
        auto favorite = FavoriteObject::create();
        favorite->urlString = server.url(path);
        favorite->title = title;
        if (bytes)
            favorite->_imageData = Foundation::Data(bytes->begin(), bytes->end());
        EXPECT_TRUE(DatabaseService::shared().add(favorite));
        return favorite;
    }

    // The real home screen in a navigation stack; the first layout makes the grid build its
    // visible tiles.
    void showHome()
    {
        home = MainViewController::create();
        window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        window->setRootViewController(UIKit::UINavigationController::create(home));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    // Reloading and laying out again reconfigures every visible tile, which is when a tile could
    // ask for its icon again.
    void reloadGrid()
    {
        home->collection.lock()->reloadData();
        window->layoutIfNeeded();
    }

    // Finds the visible tile by its title label; null if no visible tile shows that title.
    std::shared_ptr<UIKit::UIImageView> logoOf(const std::string& title) const
    {
        for (auto& cell : home->collection.lock()->visibleCells()) {
            auto tile = std::dynamic_pointer_cast<FavoriteCollectionViewCell>(cell);
            if (tile && tile->lTitle.lock()->text() == title)
                return tile->ivLogo.lock();
        }
        return nullptr;
    }

    // The window as drawn, at the centre of the tile's icon.
    std::optional<RGBA8> iconPixel(const std::string& title) const
    {
        auto logo = logoOf(title);
        if (!logo)
            return std::nullopt;
        auto size = window->bounds().size;
        auto frame = CoreGraphics::CGContext::createBitmap(std::size_t(size.width), std::size_t(size.height), CoreGraphics::Opaque::Yes);
        UIKit::renderInContext(*window, *frame);
        auto centre = logo->convertPointTo({ logo->bounds().width() / 2, logo->bounds().height() / 2 }, nullptr);
        return frame->makeImage()->pixelAt(std::size_t(centre.x), std::size_t(centre.y));
    }

    // Counts the server's requests for one path, so a test can prove an icon was fetched only
    // once.
    long requestsFor(const std::string& path) const
    {
        long count = 0;
        for (auto& request : server.requests())
            count += request.path == path;
        return count;
    }

    // True when any system log line captured by the console contains the text.
    bool logged(const std::string& text) const
    {
        for (auto& line : m_console.systemLogLines()) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // The icon step alone: whether and how it answers.
    struct Outcome {
        // answered stays false if the completion never runs within the wait.
        bool answered { false };
        bool success { false };
    };
    Outcome lookUpIcon(const std::shared_ptr<FavoriteObject>& favorite, double timeout = 30, double wait = 15)
    {
        // The outcome is shared with the completion, so a completion arriving after this method
        // returns still writes to a live object; the completion hops to the main queue, where
        // runUntil observes it.
        auto outcome = std::make_shared<Outcome>();
        auto completion = [outcome](bool success, std::optional<Foundation::Data>) {
            Foundation::DispatchQueue::main().async([outcome, success] {
                outcome->answered = true;
                outcome->success = success;
            });
        };
        auto url = Foundation::URL::withString(favorite->urlString());
        auto provider = LinkPresentation::LPMetadataProvider::create();
        // timeout limits the metadata fetch, while wait limits how long this method waits before
        // returning whatever has arrived.
        provider->setTimeout(timeout);
        // The fetched metadata goes straight to loadIconData, the step under test, without any
        // tile involved.
        provider->startFetchingMetadataForURL(*url, [completion](auto metadata, auto) { FavoriteObject::loadIconData(metadata, completion); });
        runUntil([&] { return outcome->answered; }, wait);
        return *outcome;
    }

    LoopbackHttpServer server;
    std::shared_ptr<MainViewController> home;
    std::shared_ptr<UIKit::UIWindow> window;
};

TEST_F(FavoriteIconTest, TheSitesIconIsStoredShownAndNeverAskedForAgain)
{
    auto icon = solidPNG({ 1, 0, 0, 1 });
    server.route("/", Response::ok(R"(<html><head><link rel="icon" href="/icon.png"></head></html>)", "text/html"));
    server.route("/icon.png", Response::ok(icon, "image/png"));
    stored("Site", "/");
    showHome();
    // Until the fetch finishes the tile shows the placeholder image.
    EXPECT_EQ(logoOf("Site")->image(), UIKit::UIImage::named("img_fav_placeholder"));
    ASSERT_TRUE(runUntil([&] { return iconPixel("Site") == red; }, 15));
    auto bytes = DatabaseService::shared().favorites()[0]->_imageData();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), icon);

    reloadGrid();
    reloadGrid();
    EXPECT_EQ(iconPixel("Site"), red);
    // After two reloads the icon still shows, while the page and the icon were each requested
    // once, so the stored bytes are used instead of a new fetch.
    EXPECT_EQ(requestsFor("/icon.png"), 1);
    EXPECT_EQ(requestsFor("/"), 1);
}

TEST_F(FavoriteIconTest, ALateIconForAFavouriteDeletedMeanwhileIsDropped)
{
    server.route("/", Response::ok(R"(<link rel="icon" href="/icon.png">)", "text/html"));
    server.route("/icon.png", Response::ok(solidPNG({ 1, 0, 0, 1 }), "image/png").after(500ms));
    auto favorite = stored("Late", "/");
    showHome();
    // The icon is delayed by 500 ms; once its request has arrived, the favourite is deleted while
    // the answer is still on the way.
    ASSERT_TRUE(runUntil([&] { return requestsFor("/icon.png") == 1; }, 15));
    ASSERT_TRUE(DatabaseService::shared().delete_(favorite));
    reloadGrid();
    // The late icon is logged as dropped and stores nothing, leaving the database empty.
    EXPECT_TRUE(runUntil([&] { return logged("dropped the icon of a favourite deleted while it was fetched"); }, 15));
    EXPECT_EQ(DatabaseService::shared().favorites().count(), 0u);
}

TEST_F(FavoriteIconTest, ALateIconIsStoredOnItsFavouriteAndNotShownOnATileThatMovedOn)
{
    server.route("/slow", Response::ok(R"(<link rel="icon" href="/slow.png">)", "text/html"));
    server.route("/slow.png", Response::ok(solidPNG({ 1, 0, 0, 1 }), "image/png").after(500ms));
    stored("Slow", "/slow");
    showHome();
    // The slow icon is in flight when the newer favourite is stored.
    ASSERT_TRUE(runUntil([&] { return requestsFor("/slow.png") == 1; }, 15));
    // A newer favourite takes the first tile, the one that showed "Slow".
    auto tileThatShowedSlow = logoOf("Slow");
    // Newer comes with blue bytes of its own, so its tile needs no fetch.
    stored("Newer", "/newer", solidPNG({ 0, 0, 1, 1 }));
    reloadGrid();
    // After the reload, Newer sits on the very image view that showed Slow.
    ASSERT_EQ(logoOf("Newer"), tileThatShowedSlow);

    // The late red icon appears on Slow's present tile, and Newer's tile, which once waited for
    // it, keeps its blue.
    ASSERT_TRUE(runUntil([&] { return iconPixel("Slow") == red; }, 15));
    EXPECT_TRUE(runUntil([&] { return iconPixel("Newer") == blue; }, 15));
    auto favorites = DatabaseService::shared().favorites();
    // Favourites list newest first, so Slow is second, and it holds the late bytes.
    EXPECT_EQ(favorites[1]->title(), "Slow");
    EXPECT_TRUE(favorites[1]->_imageData());
}

// A page without any icon link still gets an answer, and that answer is a failure.
TEST_F(FavoriteIconTest, NoIconAnywhereIsAFailure)
{
    server.route("/", Response::ok("<title>No icon</title>", "text/html"));
    auto favorite = stored("Site", "/");
    auto outcome = lookUpIcon(favorite);
    ASSERT_TRUE(outcome.answered);
    EXPECT_FALSE(outcome.success);
}

TEST_F(FavoriteIconTest, AnUnreachableSiteIsNeverAnsweredAndTheMainThreadKeepsRunning)
{
    // The page itself fails: no metadata, so the icon step stays silent.
    server.route("/", Response::withStatus(404));
    auto favorite = stored("Site", "/");
    bool mainRan = false;
    // Queued before the lookup, it runs while lookUpIcon waits, which shows the wait does not
    // block the main thread.
    Foundation::DispatchQueue::main().async([&] { mainRan = true; });
    // The provider may take up to 30 s, but the test waits only 3 s and expects no answer in that
    // time.
    auto outcome = lookUpIcon(favorite, 30, 3);
    EXPECT_TRUE(mainRan);
    EXPECT_FALSE(outcome.answered);
}

} // namespace

// A favourite's icon from a real site on 127.0.0.1 into the store, the way the
// home screen does it: metadata, the icon step, then a hop to the main queue
// and a write transaction.
#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include "Browser/DatabaseService.h"
#include "Foundation/DispatchQueue.h"
#include "LinkPresentation/LPMetadataProvider.h"

using namespace Quillscope;
using QuillTesting::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;
using namespace std::chrono_literals;

namespace {

class FavoriteIconTest : public QuillTesting::RealTimeQuillTest {
protected:
    void SetUp() override { server.start(); }

    struct Outcome {
        bool answered { false };
        bool success { false };
    };

    // Starts the lookup for the favourite and runs the main loop until the
    // completion has been handled there (or the time is up).
    Outcome lookUpIcon(const std::shared_ptr<FavoriteObject>& favorite, double timeout = 30, double wait = 15)
    {
        auto outcome = std::make_shared<Outcome>();
        std::weak_ptr<FavoriteObject> weakFavorite = favorite;
        auto completion = [outcome, weakFavorite](bool success, std::optional<Foundation::Data> data) {
            Foundation::DispatchQueue::main().async([outcome, weakFavorite, success, data] {
                outcome->answered = true;
                outcome->success = success;
                auto favorite = weakFavorite.lock();
                if (!success || !data || !favorite || favorite->isInvalidated())
                    return;
                ASSERT_TRUE(DatabaseService::shared().database->write([&] { favorite->_imageData = *data; }));
            });
        };
        auto url = Foundation::URL::withString(favorite->urlString());
        auto provider = LinkPresentation::LPMetadataProvider::create();
        provider->setTimeout(timeout);
        provider->startFetchingMetadataForURL(*url, [completion](auto metadata, auto) { FavoriteObject::loadIconData(metadata, completion); });
        runUntil([&] { return outcome->answered; }, wait);
        return *outcome;
    }

    std::shared_ptr<FavoriteObject> stored(const std::string& path)
    {
        auto favorite = FavoriteObject::create();
        favorite->urlString = server.url(path);
        favorite->title = "Site";
        EXPECT_TRUE(DatabaseService::shared().add(favorite));
        return favorite;
    }

    LoopbackHttpServer server;
};

TEST_F(FavoriteIconTest, TheSitesIconEndsUpStored)
{
    server.route("/", Response::ok(R"(<html><head><link rel="icon" href="/icon.png"></head></html>)", "text/html"));
    server.route("/icon.png", Response::ok("PNGDATA", "image/png"));
    auto favorite = stored("/");
    auto outcome = lookUpIcon(favorite);
    ASSERT_TRUE(outcome.answered);
    EXPECT_TRUE(outcome.success);
    auto reread = DatabaseService::shared().favorites()[0];
    auto icon = reread->_imageData();
    ASSERT_TRUE(icon);
    EXPECT_EQ(std::string(icon->begin(), icon->end()), "PNGDATA");
}

TEST_F(FavoriteIconTest, NoIconAnywhereLeavesThePlaceholder)
{
    server.route("/", Response::ok("<title>No icon</title>", "text/html"));
    auto favorite = stored("/");
    auto outcome = lookUpIcon(favorite);
    ASSERT_TRUE(outcome.answered);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(favorite->_imageData(), std::nullopt);
}

TEST_F(FavoriteIconTest, AnUnreachableSiteIsNeverAnsweredAndTheMainThreadKeepsRunning)
{
    // The page itself fails: no metadata, so the icon step stays silent.
    server.route("/", Response::withStatus(404));
    auto favorite = stored("/");
    bool mainRan = false;
    Foundation::DispatchQueue::main().async([&] { mainRan = true; });
    auto outcome = lookUpIcon(favorite, 30, 3);
    EXPECT_TRUE(mainRan);
    EXPECT_FALSE(outcome.answered);
    EXPECT_EQ(favorite->_imageData(), std::nullopt);
}

TEST_F(FavoriteIconTest, AFavouriteDeletedMeanwhileIsNotWrittenTo)
{
    server.route("/", Response::ok(R"(<link rel="icon" href="/icon.png">)", "text/html"));
    server.route("/icon.png", Response::ok("LATE", "image/png").after(500ms));
    auto favorite = stored("/");
    auto outcome = std::make_shared<bool>(false);
    auto provider = LinkPresentation::LPMetadataProvider::create();
    provider->startFetchingMetadataForURL(*Foundation::URL::withString(favorite->urlString()), [&, outcome](auto metadata, auto) {
        FavoriteObject::loadIconData(metadata, [favorite, outcome](bool, std::optional<Foundation::Data> data) {
            Foundation::DispatchQueue::main().async([favorite, outcome, data] {
                *outcome = true;
                if (data && !favorite->isInvalidated())
                    ADD_FAILURE() << "wrote to a deleted favourite";
            });
        });
    });
    ASSERT_TRUE(DatabaseService::shared().delete_(favorite));
    EXPECT_TRUE(runUntil([&] { return *outcome; }, 15));
    EXPECT_EQ(DatabaseService::shared().favorites().count(), 0u);
}

} // namespace

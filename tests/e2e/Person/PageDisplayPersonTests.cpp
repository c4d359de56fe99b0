// Pages and the browser's alerts as a person sees them: every page opened
// from home shows and takes clicks, however often the person goes home and
// back; the bookmark prompt and "Video not found" show over the page, take
// the clicks and keys meant for them, and none of those reaches the page.
//
// Every page here turns magenta when it gets a click, so the screen tells
// whether a click reached the page or what covers it.
#include "PersonTest.h"

namespace {

using QuillTesting::PersonTest;
using QuillTesting::ScreenPicture;

class PageDisplayPersonTest : public PersonTest {
protected:
    // Home's clear control, at the right of the link field (which keeps the
    // last address typed into it).
    static constexpr Place homeClear { 349, 85 };

    const Color dark = Color::fromHex("#222233");
    const Color green = Color::fromHex("#00aa00");
    const Color clicked = Color::fromHex("#ff00ff");

    void serveClickablePage(const std::string& path, const std::string& title, const std::string& background)
    {
        servePage(path, title, background,
            "<script>document.addEventListener('click', function () { document.body.style.background = '#ff00ff'; });</script>");
    }

    // Opens an address typed into home's emptied link field.
    void openTyped(const std::string& address)
    {
        x->click(homeClear.x, homeClear.y);
        openFromHome(address);
    }

    // Waits until (nearly) the whole page area shows `color`; the last reading.
    ScreenPicture waitForPage(Color color)
    {
        return waitForPicture(0, Places::pageTop, Places::windowWidth, Places::pageBottom - Places::pageTop,
            [&](const ScreenPicture& page) { return page.shareNear(color, 8) > 0.9; });
    }

    // The page shows in `color`, and a click on it reaches it.
    void expectPageShowsAndTakesAClick(Color color, const std::string& step)
    {
        auto page = waitForPage(color);
        ASSERT_GT(page.shareNear(color, 8), 0.9) << step << ": the page area stays at mean gray " << page.meanGray();
        x->click(Places::windowWidth / 2, 600);
        page = waitForPage(clicked);
        ASSERT_GT(page.shareNear(clicked, 8), 0.9) << step << ": a click on the page did nothing";
    }

    void goHome()
    {
        x->click(Places::browserBack.x, Places::browserBack.y);
        ASSERT_TRUE(waitUntil([&] { return homeScreenShown(); })) << "home never came back";
    }

    // The box is gone and the page shows undimmed, as it was before the
    // alert: no click on the alert turned it magenta.
    void expectAlertGoneAndPageUntouched(const std::string& step)
    {
        auto page = waitForPicture(0, Places::pageTop, Places::windowWidth, Places::pageBottom - Places::pageTop,
            [&](const ScreenPicture& picture) { return picture.shareNear(dark, 8) > 0.9 || picture.shareNear(clicked, 8) > 0.3; });
        EXPECT_EQ(page.shareNear(clicked, 8), 0) << step << ": a click meant for the alert reached the page";
        EXPECT_GT(page.shareNear(dark, 8), 0.9) << step << ": the alert never went (mean gray " << page.meanGray() << ")";
    }

    // Opens the dark page, taps one of the browser's buttons and waits for
    // the alert it raises: its box, or nothing when none showed.
    std::optional<ScreenPicture::Box> raiseAlertOverTheDarkPage(Place button)
    {
        serveClickablePage("/dark", "Dark", "#223");
        launchToTheHomeScreen();
        openTyped("video.test/dark");
        auto page = waitForPage(dark);
        EXPECT_GT(page.shareNear(dark, 8), 0.9) << "the page never showed";
        x->click(button.x, button.y);
        return waitForAlertBox();
    }

    // The first favourite's tile on home: the middle of what is drawn in the grid.
    std::optional<Place> firstFavoriteTile()
    {
        std::optional<ScreenPicture::Box> tile;
        waitForPicture(0, Places::favoritesTop, Places::windowWidth, 200, [&](const ScreenPicture& grid) {
            tile = grid.boundsWhere([](Color c) { return std::max({ c.red, c.green, c.blue }) < 235; });
            return tile && tile->width() > 30 && tile->height() > 30;
        }, 60);
        if (!tile)
            return std::nullopt;
        return Place { (tile->left + tile->right) / 2, tile->top + 25 };
    }
};

TEST_F(PageDisplayPersonTest, EveryPageOpenedAfterGoingHomeShowsAndTakesClicks)
{
    serveClickablePage("/dark", "Dark", "#223");
    serveClickablePage("/green", "Green", "#0a0");
    launchToTheHomeScreen();
    // Other pages, the same page again, and again right after it.
    const struct {
        const char* address;
        Color color;
    } opens[] = {
        { "video.test/dark", dark },
        { "video.test/green", green },
        { "video.test/dark", dark },
        { "video.test/dark", dark },
        { "video.test/green", green },
        { "video.test/dark", dark },
    };
    int step = 0;
    for (const auto& open : opens) {
        ++step;
        openTyped(open.address);
        expectPageShowsAndTakesAClick(open.color, "open " + std::to_string(step) + " (" + open.address + ")");
        if (HasFatalFailure())
            return;
        goHome();
        if (HasFatalFailure())
            return;
    }
}

TEST_F(PageDisplayPersonTest, TheBookmarkPromptShowsOverThePageTakesTheTypedNameAndItsTileOpensThePage)
{
    auto box = raiseAlertOverTheDarkPage(Places::browserBookmark);
    ASSERT_TRUE(box) << "no \"Bookmark Name\" prompt over the page";
    const int middle = (box->left + box->right) / 2;
    // A click on the prompt's title, where the page underneath could draw
    // something of its own, is the prompt's.
    x->click(middle, box->top + 30);
    // The proposed name is selected: typing replaces it, in the field.
    auto fieldTop = box->top + 50, fieldHeight = 40;
    auto fieldBefore = x->read(box->left, fieldTop, box->width(), fieldHeight);
    x->type("Night");
    auto field = waitForPicture(box->left, fieldTop, box->width(), fieldHeight,
        [&](const ScreenPicture& now) { return now.changedShare(fieldBefore) > 0.005; }, 60);
    EXPECT_GT(field.changedShare(fieldBefore), 0.005) << "typing did not reach the prompt's field";

    // Save, in the right half of the buttons' row at the bottom.
    x->click(box->left + box->width() * 3 / 4, box->bottom - 22);
    expectAlertGoneAndPageUntouched("after Save");
    auto blue = [](Color c) { return c.blue > 200 && c.red < 80 && c.green < 160; };
    auto star = waitForPicture(Places::browserBookmark.x - 14, Places::browserBookmark.y - 14, 28, 28,
        [&](const ScreenPicture& button) { return button.shareWhere(blue) > 0.2; }, 60);
    EXPECT_GT(star.shareWhere(blue), 0.2) << "the bookmark button never showed the page as a favourite";

    // Home shows the favourite; its tile opens the page, again after going home.
    for (int round = 1; round <= 3; ++round) {
        goHome();
        ASSERT_FALSE(HasFatalFailure());
        auto tile = firstFavoriteTile();
        ASSERT_TRUE(tile) << "round " << round << ": no favourite's tile on home";
        x->click(tile->x, tile->y);
        expectPageShowsAndTakesAClick(dark, "the favourite's tile, round " + std::to_string(round));
        ASSERT_FALSE(HasFatalFailure());
    }
}

TEST_F(PageDisplayPersonTest, VideoNotFoundShowsOverAPageWithoutVideoAndAClickOnOkDismissesIt)
{
    auto box = raiseAlertOverTheDarkPage(Places::browserPip);
    ASSERT_TRUE(box) << "no \"Video not found\" alert over the page";
    const int middle = (box->left + box->right) / 2;
    // The message is the alert's, not the page's.
    x->click(middle, box->top + 26);
    // Ok, across the bottom of the box.
    x->click(middle, box->bottom - 22);
    expectAlertGoneAndPageUntouched("after Ok");

    // The page takes clicks again.
    x->click(Places::windowWidth / 2, 600);
    auto page = waitForPage(clicked);
    EXPECT_GT(page.shareNear(clicked, 8), 0.9) << "the page took no click after the alert went";
}

} // namespace

// The browser screen as a person meets it: links and buttons that open a new
// window, the page's own alert, confirm and prompt in a phone-wide window, the
// share window's Escape, and the navigation bar naming the site shown.
#include "PersonTest.h"

namespace {

using QuillTesting::LoopbackHttpServer;
using QuillTesting::PersonTest;
using QuillTesting::ScreenPicture;
using QuillTesting::XSession;
using Color = ScreenPicture::Color;

class BrowserPersonTest : public PersonTest {
protected:
    // The screen as the test left it, before the app is ended.
    void TearDown() override
    {
        if (HasFailure() && x && x->isOpen()) {
            auto name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::replace(name.begin(), name.end(), '/', '-');
            auto path = std::filesystem::temp_directory_path() / ("quillscope-browser-" + name + ".ppm");
            x->read(0, 0, 1280, 1024).save(path);
            std::cerr << "the screen when the test ended: " << path << "\n";
        }
        PersonTest::TearDown();
    }

    // Opens an address from home and waits until the page's colour fills the page area.
    void openPage(const std::string& address, const std::string& color)
    {
        launchToTheHomeScreen();
        openFromHome(address);
        ASSERT_TRUE(pageShows(color)) << "the page " << address << " never showed";
    }

    bool pageShows(const std::string& color, int width = Places::windowWidth)
    {
        auto picture = waitForPicture(0, Places::pageTop, width, Places::pageBottom - Places::pageTop,
            [&](auto& page) { return page.shareNear(Color::fromHex(color), 8) > 0.8; });
        return picture.shareNear(Color::fromHex(color), 8) > 0.8;
    }

    // The page area's pixels that are not the page's own colour: what is drawn over it.
    std::optional<ScreenPicture::Box> drawnOver(const std::string& pageColor, int width)
    {
        auto picture = x->read(0, Places::pageTop, width, Places::pageBottom - Places::pageTop);
        return picture.boundsWhere([&](Color c) { return !c.near(Color::fromHex(pageColor), 12); });
    }

    // A page of one colour, all of it one button that runs `onClick`.
    void serveClickablePage(const std::string& path, const std::string& background, const std::string& onClick)
    {
        servePage(path, "Click", background,
            "<div id=all style='position:fixed;inset:0' onclick=\"" + onClick + "\"></div>");
    }

    // Sets the app window's width as a person's resize would (no window manager).
    void resizeWindow(int width)
    {
        auto window = appWindow();
        ASSERT_TRUE(window);
        XResizeWindow(x->display(), window->id, unsigned(width), unsigned(window->height));
        XSync(x->display(), False);
        ASSERT_TRUE(waitUntil([&] { return appWindow() && appWindow()->width == width; }));
    }
};

struct NewWindowCase {
    const char* name;
    std::string element; // the page's control that asks for /next.html in a new window
};

class NewWindowPersonTest : public BrowserPersonTest, public ::testing::WithParamInterface<NewWindowCase> { };

TEST_P(NewWindowPersonTest, AClickThatOpensANewWindowLoadsItsPageInTheBrowser)
{
    servePage("/start.html", "Start", "#3366aa",
        "<div style='position:fixed;inset:0'>" + GetParam().element + "</div>");
    servePage("/next.html", "Next", "#44aa55");
    openPage("http://links.example.com/start.html", "#3366aa");

    x->click(Places::windowWidth / 2, 400);
    EXPECT_TRUE(pageShows("#44aa55")) << "the new window's page did not show";
    EXPECT_EQ(server.requestCount("/next.html"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, NewWindowPersonTest,
    ::testing::Values(
        NewWindowCase { "TargetBlankLink", "<a href='/next.html' target='_blank' style='display:block;width:100%;height:100%'></a>" },
        NewWindowCase { "WindowOpenButton",
            "<button onclick=\"window.open('http://links.example.com/next.html')\" style='width:100%;height:100%;background:#3366aa;border:0'></button>" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserPersonTest, APageThatOpensWindowsByItselfStaysAsItIs)
{
    // On load and from a timer; the page turns green once it has asked ten times.
    servePage("/pushy.html", "Pushy", "#3366aa",
        "<script>window.open('/popup.html'); var n = 0; var timer = setInterval(function () {"
        " window.open('/popup.html'); if (++n >= 10) { clearInterval(timer); document.body.style.background = '#44aa55'; } }, 100);</script>");
    servePage("/popup.html", "Popup", "#aa3333");
    launchToTheHomeScreen();
    openFromHome("http://pushy.example.com/pushy.html");
    EXPECT_TRUE(pageShows("#44aa55"));
    EXPECT_EQ(server.requestCount("/popup.html"), 0u);
}

// The page's own dialogs: inside the window at its opening width and at the
// narrowest, both buttons inside it, answering the page as the user chose.
class PageDialogPersonTest : public BrowserPersonTest, public ::testing::WithParamInterface<int> {
protected:
    static constexpr const char* pageColor = "#5a5a8a";

    // Clicks the page (now of `color`) and waits for its dialog; its box on the screen.
    std::optional<ScreenPicture::Box> openDialog(int width, const std::string& color = pageColor)
    {
        x->click(width / 2, 600);
        std::optional<ScreenPicture::Box> box;
        waitUntil([&] {
            box = drawnOver(color, width);
            return box && box->width() > 100 && box->height() > 60;
        });
        return box;
    }

    // The dialog's OK button: the blue (suggested) button in its box.
    std::optional<ScreenPicture::Box> okButton(const ScreenPicture::Box& dialog)
    {
        auto picture = x->read(dialog.left, dialog.top, dialog.width(), dialog.height());
        return picture.boundsWhere([](Color c) { return c.blue > 180 && c.red < 110 && c.green > 90 && c.green < 170; });
    }

    // Opens a page whose click runs `onClick`, at `width`, clicks it and
    // checks its dialog's edges; the dialog's box.
    std::optional<ScreenPicture::Box> showDialogPage(const std::string& onClick, int width)
    {
        serveClickablePage("/dialog.html", pageColor, onClick);
        openPage("http://dialogs.example.com/dialog.html", pageColor);
        if (width != Places::windowWidth) {
            resizeWindow(width);
            if (!pageShows(pageColor, width))
                return std::nullopt;
        }
        auto dialog = openDialog(width);
        if (dialog)
            checkInside(*dialog, width, "the dialog");
        return dialog;
    }

    void checkInside(const ScreenPicture::Box& box, int width, const char* what)
    {
        if (box.left <= 0 || box.right >= width - 1) {
            auto path = std::filesystem::temp_directory_path() / "quillscope-browser-dialog.ppm";
            x->read(0, 0, 800, 900).save(path);
            std::cerr << "the screen with the dialog: " << path << "\n";
        }
        // The page's own colour shows on both sides: nothing is cut off at an edge.
        EXPECT_GT(box.left, 0) << what << " reaches the window's left edge";
        EXPECT_LT(box.right, width - 1) << what << " reaches the window's right edge";
        EXPECT_GT(box.top, Places::pageTop) << what;
        EXPECT_LT(box.bottom, Places::pageBottom - 1) << what;
    }
};

const std::string longMessage = "This page asks something long enough to need several lines in a window as narrow as a phone: do you agree?";

TEST_P(PageDialogPersonTest, AConfirmFitsTheWindowAndAnswersOKAndCancel)
{
    int width = GetParam();
    auto dialog = showDialogPage("document.body.style.background = confirm('" + longMessage + "') ? '#44aa55' : '#aa3333'", width);
    ASSERT_TRUE(dialog) << "no dialog showed";

    // OK.
    auto ok = okButton(*dialog);
    ASSERT_TRUE(ok) << "no OK button in the dialog";
    checkInside(*ok, width, "OK");
    x->click((ok->left + ok->right) / 2, (ok->top + ok->bottom) / 2);
    EXPECT_TRUE(pageShows("#44aa55", width)) << "OK did not answer true";

    // Cancel: the other button of the row, as far left of the dialog's middle as OK is right of it.
    dialog = openDialog(width, "#44aa55");
    ASSERT_TRUE(dialog);
    ok = okButton(*dialog);
    ASSERT_TRUE(ok);
    int middle = (dialog->left + dialog->right) / 2;
    int cancelX = middle - ((ok->left + ok->right) / 2 - middle);
    EXPECT_GT(cancelX, dialog->left);
    x->click(cancelX, (ok->top + ok->bottom) / 2);
    EXPECT_TRUE(pageShows("#aa3333", width)) << "Cancel did not answer false";
}

TEST_P(PageDialogPersonTest, APromptFitsTheWindowAndAnswersWhatWasTyped)
{
    int width = GetParam();
    auto dialog = showDialogPage(
        "var r = prompt('" + longMessage + "', ''); document.body.style.background = r === 'hello' ? '#44aa55' : r === null ? '#aa3333' : '#aaaa33'", width);
    ASSERT_TRUE(dialog) << "no dialog showed";
    x->type("hello");
    x->key("Return");
    EXPECT_TRUE(pageShows("#44aa55", width)) << "the typed text did not reach the page";

    dialog = openDialog(width, "#44aa55");
    ASSERT_TRUE(dialog);
    x->key("Escape");
    EXPECT_TRUE(pageShows("#aa3333", width)) << "Escape did not answer null";
}

INSTANTIATE_TEST_SUITE_P(Widths, PageDialogPersonTest, ::testing::Values(390, 360),
    [](const auto& info) { return "Width" + std::to_string(info.param); });

TEST_F(BrowserPersonTest, EscapeClosesTheShareWindow)
{
    servePage("/share.html", "Share", "#3366aa");
    openPage("http://share.example.com/share.html", "#3366aa");
    auto screen = [&] { return x->read(0, 0, 800, 900); };
    auto before = screen();
    x->click(Places::browserShare.x, Places::browserShare.y);
    ASSERT_TRUE(waitUntil([&] { return windowTitled("Share").has_value(); })) << "no share window";
    auto shown = waitForPicture(0, 0, 800, 900, [&](auto& picture) { return picture.changedShare(before) > 0.01; });
    ASSERT_GT(shown.changedShare(before), 0.01) << "the share window is not drawn";

    x->key("Escape");
    EXPECT_TRUE(waitUntil([&] { return !windowTitled("Share"); })) << "Escape left the share window open";
    // The screen is as it was before the share window opened.
    auto after = waitForPicture(0, 0, 800, 900, [&](auto& picture) { return picture.changedShare(before) < 0.002; });
    EXPECT_LT(after.changedShare(before), 0.002);
}

// The navigation bar's title, between its back and close buttons.
ScreenPicture titleArea(XSession& x) { return x.read(70, 4, 250, 36); }

TEST_F(BrowserPersonTest, TheTitleNamesTheSiteAPageTakesItselfTo)
{
    servePage("/start.html", "Start", "#3366aa",
        "<div style='position:fixed;inset:0' onclick=\"location.href = 'http://signin.other-site.net/login.html'\"></div>");
    servePage("/login.html", "Sign in", "#dddddd");
    openPage("http://video.example.com/start.html", "#3366aa");
    auto first = titleArea(*x);
    ASSERT_GT(first.shareWhere([](Color c) { return std::max({ c.red, c.green, c.blue }) < 100; }), 0.005) << "no title drawn";

    x->click(Places::windowWidth / 2, 400);
    ASSERT_TRUE(pageShows("#dddddd"));
    auto afterMove = waitForPicture(70, 4, 250, 36, [&](auto& picture) { return picture.changedShare(first) > 0.01; }, 30);
    EXPECT_GT(afterMove.changedShare(first), 0.01) << "the title still names the site the page left";

    // Back on the first site, the title names it again.
    x->click(Places::browserPrevious.x, Places::browserPrevious.y);
    ASSERT_TRUE(pageShows("#3366aa"));
    auto back = waitForPicture(70, 4, 250, 36, [&](auto& picture) { return picture.changedShare(first) < 0.002; }, 30);
    EXPECT_LT(back.changedShare(first), 0.002) << "the title does not name the first site again";
}

} // namespace

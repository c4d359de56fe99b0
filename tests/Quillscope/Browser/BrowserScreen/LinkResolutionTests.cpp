// From typed text (or a favourite) to the page the web view is asked for.
#include "BrowserScreenTestSupport.h"

#include "Browser/BrowserAddresses.h"
#include "Foundation/Bundle.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationItem.h"

#include <chrono>
#include <fstream>
#include <sstream>

using QuillTesting::BrowserScreenTest;
using Quillscope::BrowserViewController;

namespace {

// One table row: the typed text, the address the web view must be asked for, the urlString left
// afterwards and the expected navigation bar title.
struct ResolutionCase {
    const char* name;
    // Raw typed text; the ControlCharacters and InvalidUTF8 rows show that the loaded address is
    // percent-encoded while textAfter keeps the bytes, with only spaces turned into '+'.
    std::string typed;
    std::string loaded;       // what the web view is asked to load
    std::string textAfter;    // urlString after the resolution
    std::optional<std::string> title;
};

// Prefix that every search row builds on, e.g. "cats and dogs" expects search + "cats+and+dogs".
const std::string search = "https://www.google.com/search?q=";

class Resolution : public BrowserScreenTest, public ::testing::WithParamInterface<ResolutionCase> { };

// Opens the screen on the row's text and checks its single load request, the rewritten text and
// the title.
TEST_P(Resolution, TypedTextLoadsTheResolvedAddress)
{
    const auto& c = GetParam();
    auto screen = open(c.typed);
    ASSERT_EQ(page().loadRequests().size(), 1u);
    EXPECT_EQ(page().loadRequests()[0].url, c.loaded);
    EXPECT_EQ(screen->urlString, c.textAfter);
    EXPECT_EQ(screen->title(), c.title);
    // Resolving again gives the same address.
    EXPECT_EQ(screen->resolveURLString(), screen->resolveURLString());
}

// The rows fix the resolution rules: the video site's name, however cased, spaced, misspelt or
// written, loads its https home; lower-case http and https addresses load unchanged, while a
// capital scheme, ftp, javascript:, dotted numbers, localhost, a single label with a port or a
// query without a path become searches; a bare host loads over http only if its last label has at
// most six letters, so example.museum loads and example.website is searched; a leading or trailing
// space gives a search too, " youtube" becoming "+youtube".
INSTANTIATE_TEST_SUITE_P(Table, Resolution,
    ::testing::Values(
        ResolutionCase { "Youtube", "youtube", "https://youtube.com", "youtube", "youtube.com" },
        ResolutionCase { "YouTubeMixedCase", "YouTube", "https://youtube.com", "YouTube", "youtube.com" },
        ResolutionCase { "Arabic", "\xD9\x8A\xD9\x88\xD8\xAA\xD9\x8A\xD9\x88\xD8\xA8", "https://youtube.com",
            "\xD9\x8A\xD9\x88\xD8\xAA\xD9\x8A\xD9\x88\xD8\xA8", "youtube.com" },
        ResolutionCase { "YouSpaceTube", "You Tube", "https://youtube.com", "You Tube", "youtube.com" },
        ResolutionCase { "BareDomain", "YOUTUBE.COM", "https://youtube.com", "YOUTUBE.COM", "youtube.com" },
        ResolutionCase { "Youtub", "youtub", "https://youtube.com", "youtub", "youtube.com" },
        ResolutionCase { "Yotube", "yotube", "https://youtube.com", "yotube", "youtube.com" },
        ResolutionCase { "LeadingSpace", " youtube", search + "+youtube", "+youtube", "www.google.com" },
        ResolutionCase { "TrailingSpace", "youtube ", search + "youtube+", "youtube+", "www.google.com" },
        ResolutionCase { "Https", "https://example.com/a/b?x=1", "https://example.com/a/b?x=1", "https://example.com/a/b?x=1", "example.com" },
        ResolutionCase { "Http", "http://news.example.org", "http://news.example.org", "http://news.example.org", "news.example.org" },
        ResolutionCase { "SchemeInCapitals", "HTTPS://example.com", search + "HTTPS://example.com", "HTTPS://example.com", "www.google.com" },
        ResolutionCase { "NoScheme", "example.com", "http://example.com", "example.com", "example.com" },
        ResolutionCase { "NoSchemePortAndPath", "example.com:8080/a/b", "http://example.com:8080/a/b", "example.com:8080/a/b", "example.com" },
        ResolutionCase { "QueryWithoutPath", "example.com?q=1", search + "example.com?q=1", "example.com?q=1", "www.google.com" },
        ResolutionCase { "SingleLabelWithPort", "devbox:8080", search + "devbox:8080", "devbox:8080", "www.google.com" },
        ResolutionCase { "DottedNumbers", "192.168.1.10", search + "192.168.1.10", "192.168.1.10", "www.google.com" },
        ResolutionCase { "DottedNumbersWithScheme", "http://127.0.0.1:8080/a", search + "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/a", "www.google.com" },
        ResolutionCase { "LocalhostWithScheme", "http://localhost:3000", search + "http://localhost:3000", "http://localhost:3000", "www.google.com" },
        ResolutionCase { "SixLetterLastLabel", "example.museum", "http://example.museum", "example.museum", "example.museum" },
        ResolutionCase { "SevenLetterLastLabel", "example.website", search + "example.website", "example.website", "www.google.com" },
        ResolutionCase { "Ftp", "ftp://files.example.com", search + "ftp://files.example.com", "ftp://files.example.com", "www.google.com" },
        ResolutionCase { "Words", "cats and dogs", search + "cats+and+dogs", "cats+and+dogs", "www.google.com" },
        ResolutionCase { "AmpersandAndEquals", "a&b=c d", search + "a&b=c+d", "a&b=c+d", "www.google.com" },
        ResolutionCase { "Empty", "", search, "", "www.google.com" },
        ResolutionCase { "Quotes", "say \"hi\" 'there'", search + "say+%22hi%22+'there'", "say+\"hi\"+'there'", "www.google.com" },
        ResolutionCase { "ControlCharacters", "a\x01\tb\n", search + "a%01%09b%0A", "a\x01\tb\n", "www.google.com" },
        ResolutionCase { "ScriptText", "javascript:alert(1)", search + "javascript:alert(1)", "javascript:alert(1)", "www.google.com" },
        // Text that is not UTF-8 cannot be percent-encoded: the fallback page,
        // named by its host once it shows.
        ResolutionCase { "InvalidUTF8", "caf\xE9 au lait", "https://www.google.com", "caf\xE9+au+lait", "www.google.com" }),
    [](const auto& info) { return std::string(info.param.name); });

// Where the page goes after it has loaded, and what the navigation bar then names.
struct TitleStep {
    // navigate drives the page itself; back and forward press the screen's own buttons instead.
    enum class Kind { navigate, back, forward } kind;
    std::string url;
    std::optional<std::string> title;
};

class TitleTest : public BrowserScreenTest {
protected:
    // Runs each step, drains queued callbacks with advance(0), then requires the page to be at the
    // step's URL before checking the title; an ASSERT failure ends only this walk, and
    // SCOPED_TRACE tags every failure with the step's URL.
    void walk(BrowserViewController& screen, const std::vector<TitleStep>& steps)
    {
        for (const auto& step : steps) {
            SCOPED_TRACE(step.url);
            switch (step.kind) {
            case TitleStep::Kind::navigate:
                page().navigate(step.url);
                break;
            case TitleStep::Kind::back:
                screen.previousPressed(nullptr);
                break;
            case TitleStep::Kind::forward:
                screen.nextPressed(nullptr);
                break;
            }
            advance(0);
            ASSERT_EQ(page().currentURL(), step.url);
            EXPECT_EQ(screen.title(), step.title);
        }
    }
};

// A typed host names itself at first; later navigations, including back and forward through the
// history, show the host of the page then shown, not the typed one.
TEST_F(TitleTest, TheTitleNamesTheSiteOfThePageShownAfterEveryNavigation)
{
    using Kind = TitleStep::Kind;
    auto screen = open("video.test");
    ASSERT_EQ(screen->title(), "video.test");
    walk(*screen, {
        { Kind::navigate, "http://video.test/watch?v=1", "video.test" },
        { Kind::navigate, "https://accounts.other-site.example/signin", "accounts.other-site.example" },
        { Kind::navigate, "https://www.google.com/search?q=cats", "www.google.com" },
        { Kind::back, "https://accounts.other-site.example/signin", "accounts.other-site.example" },
        { Kind::back, "http://video.test/watch?v=1", "video.test" },
        { Kind::forward, "https://accounts.other-site.example/signin", "accounts.other-site.example" },
    });
}

// Further result pages of a typed search keep the search engine's host as title, and a result
// opened from them shows its own host.
TEST_F(TitleTest, AWebSearchIsNamedByTheSearchEngineUntilAResultIsOpened)
{
    using Kind = TitleStep::Kind;
    auto screen = open("cats and dogs");
    ASSERT_EQ(screen->title(), "www.google.com");
    walk(*screen, {
        { Kind::navigate, "https://www.google.com/search?q=cats+and+dogs&start=10", "www.google.com" },
        { Kind::navigate, "https://pets.example.org/cats", "pets.example.org" },
    });
}

// The favourite is stored with the capitalised host "Video.Example.com", yet its title still shows
// on video.example.com, so the host match ignores case; another host shows that host, and going
// back restores the favourite's title.
TEST_F(TitleTest, AFavouriteKeepsItsNameOnItsOwnSiteOnly)
{
    using Kind = TitleStep::Kind;
    auto screen = open(std::nullopt, storeFavorite("My videos", "https://Video.Example.com/home"));
    ASSERT_EQ(screen->title(), "My videos");
    walk(*screen, {
        { Kind::navigate, "https://video.example.com/watch?v=2", "My videos" },
        { Kind::navigate, "https://login.elsewhere.example/", "login.elsewhere.example" },
        { Kind::back, "https://video.example.com/watch?v=2", "My videos" },
    });
}

// 1 << 20 is 1,048,576 characters; with a space at every seventh index from 0 the text reads "
// aaaaaa aaaaaa ...", so the search must begin "+aaaaaa+" and urlString must keep no space at all.
TEST_F(BrowserScreenTest, AMegabyteOfTextBecomesASearchWithoutStallingTheScreen)
{
    std::string text(1 << 20, 'a');
    for (std::size_t i = 0; i < text.size(); i += 7)
        text[i] = ' ';
    auto started = std::chrono::steady_clock::now();
    auto screen = open(text);
    auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(page().loadRequests().size(), 1u);
    EXPECT_TRUE(page().loadRequests()[0].url.starts_with(search + "+aaaaaa+"));
    EXPECT_EQ(screen->urlString.find(' '), std::string::npos);
    // Generous: a run-away pattern match would take minutes.
    EXPECT_LT(elapsed, std::chrono::seconds(20));
}

// A stored address is escaped again rather than resolved: '%' becomes %25 and '#' becomes %23, and
// the capital scheme that turns typed text into a search loads here; the empty stored title stays
// as the title instead of the host.
TEST_F(BrowserScreenTest, AFavouriteLoadsItsStoredAddressEscapedAgainWithItsOwnTitle)
{
    auto favorite = storeFavorite("", "HTTP://Example.COM/a%20b#top");
    auto screen = open(std::nullopt, favorite);
    ASSERT_EQ(page().loadRequests().size(), 1u);
    EXPECT_EQ(page().loadRequests()[0].url, "HTTP://Example.COM/a%2520b%23top");
    EXPECT_EQ(screen->title(), "");
}

TEST_F(BrowserScreenTest, AnEncodedAddressThatIsNoURLLoadsNothing)
{
    auto favorite = Quillscope::FavoriteObject::create();
    favorite->urlString = ""; // percent-encodes to "", which is no URL
    auto other = open(std::nullopt, favorite);
    EXPECT_EQ(page().loadRequests().size(), 0u);
    // With nothing loaded, the screen installs no observer of the web view's URL either.
    EXPECT_EQ(other->webViewURLObserver, nullptr);
}

// Checks what viewDidLoad sets up: media settings recorded at the one load, the background colour,
// the detector's handler and user script, both in the client world, and a close button wired to
// backPressed on the screen itself.
TEST_F(BrowserScreenTest, ViewDidLoadConfiguresTheWebViewInstallsTheDetectorAndTheCloseButton)
{
    auto screen = open("example.com");
    auto& p = page();
    ASSERT_EQ(p.mediaSettingsAtLoads().size(), 1u);
    EXPECT_TRUE(p.mediaSettingsAtLoads()[0].allowsInlineMediaPlayback);
    EXPECT_TRUE(p.mediaSettingsAtLoads()[0].allowsPictureInPictureMediaPlayback);
    EXPECT_EQ(p.mediaSettingsAtLoads()[0].mediaTypesRequiringUserActionForPlayback, WebKit::WKAudiovisualMediaTypes::all);
    EXPECT_EQ(p.backgroundColor(), UIKit::UIColor::named("backgroundColor"));
    // The detector and its handler live in the app's own script world, out of the page's reach.
    EXPECT_EQ(p.messageHandlers(), (std::set<std::pair<WebKit::WebEngineWorld, std::string>> { { WebKit::WebEngineWorld::client, "videoDetector" } }));
    ASSERT_EQ(p.userScripts().size(), 1u);
    EXPECT_EQ(p.userScripts()[0].source, BrowserViewController::videoDetectorScript());
    EXPECT_EQ(p.userScripts()[0].injectionTime, WebKit::WKUserScriptInjectionTime::atDocumentEnd);
    EXPECT_EQ(p.userScripts()[0].frames, WebKit::WKUserScriptFrames::allFrames);
    EXPECT_EQ(p.userScripts()[0].world, WebKit::WebEngineWorld::client);

    // ClassRegistry later performs the button's action by name on its target, as a tap on the bar
    // button would.
    auto close = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->image(), UIKit::UIImage::named("bttn_nav_close"));
    EXPECT_EQ(close->action()->name(), "backPressed");
    EXPECT_EQ(close->target().as<BrowserViewController>(), screen);

    // The close button pops the screen.
    UIKit::ClassRegistry::shared().perform(close->target(), *close->action(), close);
    advance(1);
    // Once the pop has had time to finish, only the root is left on top.
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(BrowserScreenTest, TheScreenStartsAtTheStartPageWhenGivenNoText)
{
    open(std::nullopt);
    EXPECT_EQ(page().loadRequests()[0].url, "https://www.youtube.com/");
}

// Reads VideoDetector.js from the main bundle and requires the short-link host constant to appear
// in it in single quotes, so the script and the constant cannot drift apart.
TEST(BrowserAddresses, TheDetectorScriptKnowsTheShortLinkHost)
{
    auto path = Foundation::Bundle::main().path("VideoDetector", "js");
    ASSERT_TRUE(path);
    std::ifstream file(*path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("'" + std::string(Quillscope::BrowserAddresses::videoSiteShortLinkHost) + "'"), std::string::npos);
    EXPECT_EQ(Quillscope::BrowserAddresses::videoSiteDomain.size(), 11u);
}

} // namespace

// What a page may make the engine do besides showing itself: links and
// window.open() that ask for a new window, and answers that would download.
// (The user's own click is the person tests'; here the app's evaluated
// script stands for it, as it counts as a user action in WebKit.)
#include "WebKitGTKTestSupport.h"

#include <gmock/gmock.h>

#include <glib.h>

#include <filesystem>
#include <random>

using QuillTesting::LoopbackHttpServer;
using QuillTesting::WebKitGTKTest;
using Foundation::Value;

namespace {

using PageNavigationPolicy = WebKitGTKTest;

struct NewWindowCase {
    const char* name;
    std::string markup;  // the page; its element #go asks for /next
    std::string trigger; // what the user's action does
};

class NewWindows : public WebKitGTKTest, public ::testing::WithParamInterface<NewWindowCase> { };

TEST_P(NewWindows, ANewWindowThatTheUserAskedForLoadsInTheSameView)
{
    const auto& c = GetParam();
    servePage(site, "/", c.markup);
    servePage(site, "/next", "<p id='arrived'>next</p>");
    auto webView = makeWebView(false);
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    evaluate(*webView, c.trigger + "; 0");
    ASSERT_TRUE(runUntil([&] { return webView->url() && webView->url()->absoluteString() == site.url("/next"); }));
    EXPECT_TRUE(runUntil([&] { return evaluate(*webView, "!!document.getElementById('arrived')") == Value(true); }));
    EXPECT_EQ(site.requestCount("/next"), 1u);
    EXPECT_TRUE(webView->canGoBack());
}

INSTANTIATE_TEST_SUITE_P(Table, NewWindows,
    ::testing::Values(
        NewWindowCase { "TargetBlankLink", "<a id='go' href='/next' target='_blank'>next</a>", "document.getElementById('go').click()" },
        NewWindowCase { "NamedTargetLink", "<a id='go' href='/next' target='elsewhere' rel='noopener'>next</a>", "document.getElementById('go').click()" },
        NewWindowCase { "WindowOpenFromAButton", "<button id='go' onclick=\"window.open('/next', '_blank')\">next</button>",
            "document.getElementById('go').click()" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageNavigationPolicy, APageThatOpensWindowsByItselfOrForLocalFilesGetsNothing)
{
    // By itself: on load and from timers, by window.open and by clicking its own link.
    servePage(site, "/", R"HTML(<a id='blank' href='/popup-link' target='_blank'>x</a>
        <button id='local' onclick="window.open('file:///etc/hostname')">local</button>
        <script>
        window.open('/popup-load');
        var n = 0;
        var timer = setInterval(function () {
            window.open('/popup-timer');
            document.getElementById('blank').click();
            if (++n >= 10) clearInterval(timer);
        }, 50);
        </script>)HTML");
    auto webView = makeWebView(false);
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    ASSERT_TRUE(runUntil([&] { return evaluate(*webView, "n >= 10") == Value(true); }));
    // Asked for with the user's action, but for a file of the machine.
    evaluate(*webView, "document.getElementById('local').click(); 0");
    // The page is still there and answers after every request it made.
    EXPECT_EQ(evaluate(*webView, "n"), Value(10));
    EXPECT_EQ(webView->url()->absoluteString(), site.url("/"));
    EXPECT_EQ(site.requestCount("/popup-load"), 0u);
    EXPECT_EQ(site.requestCount("/popup-timer"), 0u);
    EXPECT_EQ(site.requestCount("/popup-link"), 0u);
}

// Files that the engine's default handling would write: under the user's
// download folder, or the home folder without one.
std::vector<std::filesystem::path> filesNamed(const std::string& prefix)
{
    std::vector<std::filesystem::path> found;
    for (const char* folder : { g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir() }) {
        std::error_code error;
        if (!folder)
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().filename().string().starts_with(prefix))
                found.push_back(entry.path());
        }
    }
    return found;
}

TEST_F(PageNavigationPolicy, NothingAPageOffersForDownloadIsWritten)
{
    // Names no other file has; whatever is written despite the test goes afterwards.
    std::string prefix = "quillscope-download-test-" + std::to_string(std::random_device {}());
    struct Cleanup {
        std::string prefix;
        ~Cleanup()
        {
            for (const auto& path : filesNamed(prefix))
                std::filesystem::remove(path);
        }
    } cleanup { prefix };

    auto attachment = [&](const std::string& name, const std::string& type) {
        return LoopbackHttpServer::Response::ok("ATTACHED " + name, type)
            .header("Content-Disposition", "attachment; filename=\"" + prefix + "-" + name + "\"");
    };
    site.route("/invoice", attachment("invoice.pdf.desktop", "application/pdf"));
    site.route("/keep", attachment("keep.txt", "text/plain"));
    site.route("/page", attachment("page.html", "text/html"));
    site.route("/" + prefix + "-binary.bin", LoopbackHttpServer::Response::ok(std::string(64 * 1024, 'x'), "application/octet-stream"));
    site.route("/" + prefix + "-link.txt", LoopbackHttpServer::Response::ok("LINK", "text/plain"));
    servePage(site, "/", "<a id='save' href='/" + prefix + "-link.txt' download>save</a><script>"
        "['/invoice', '/keep', '/page', '/" + prefix + "-binary.bin'].forEach(function (src) {"
        "  var frame = document.createElement('iframe'); frame.style.display = 'none'; frame.src = src;"
        "  document.body.appendChild(frame); });"
        "document.getElementById('save').click();"
        "</script>");
    auto webView = makeWebView(false);
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));

    // Five refusals, each with its line in the system log.
    auto refusals = [&] {
        auto lines = m_console.systemLogLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("download was refused") != std::string::npos || line.find("download was cancelled") != std::string::npos;
        });
    };
    EXPECT_TRUE(runUntil([&] { return refusals() >= 5; }));
    // A top-level navigation to an attachment is refused too; the page stays.
    webView->load(Foundation::URLRequest(*Foundation::URL::withString(site.url("/keep"))));
    EXPECT_TRUE(runUntil([&] { return refusals() >= 6; }));
    EXPECT_TRUE(runUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(webView->url()->absoluteString(), site.url("/"));
    EXPECT_THAT(filesNamed(prefix), ::testing::IsEmpty());
}

} // namespace

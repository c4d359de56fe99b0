// What a page may make the engine do besides showing itself: links and
// window.open() that ask for a new window, and answers that would download.
// (The user's own click is the person tests'; here the app's evaluated
// script stands for it, as it counts as a user action in WebKit.)
#include "WebKitGTKTestSupport.h"

#include <gmock/gmock.h>

#include <glib.h>

#include <algorithm>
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

TEST_F(PageNavigationPolicy, AFormTheUserSendsToANewWindowArrivesInTheSameViewWithItsFields)
{
    // The form's own target, a button's formtarget and the page's <base> target; and a form
    // the page sends by itself, which asks for a new window with no user's action (refused).
    servePage(site, "/", R"HTML(<base target='_blank'>
        <form id='own' method='post' action='/own' target='_blank'><input name='q' value='kept words'><button id='send-own'>send</button></form>
        <form id='button' method='post' action='/button'><input name='n' value='7'><button id='send-button' formtarget='_blank'>send</button></form>
        <form id='base' method='post' action='/base'><input name='b' value='x'><button id='send-base'>send</button></form>)HTML");
    servePage(site, "/sends-by-itself", R"HTML(<form id='by-itself' method='post' action='/by-itself' target='_blank'><input name='s' value='1'></form>
        <script>setTimeout(function () {
            var form = document.getElementById('by-itself');
            form.requestSubmit();
            document.body.dataset.targetAsSent = form.getAttribute('target');
            document.body.dataset.sent = 'yes';
        }, 0);</script>)HTML");
    for (const char* path : { "/own", "/button", "/base", "/by-itself" })
        servePage(site, path, "<p id='arrived'>arrived</p>");
    auto webView = makeWebView(false);
    struct Sent {
        const char* button;
        const char* path;
        const char* body;
    };
    for (const Sent& sent : { Sent { "send-own", "/own", "q=kept+words" }, Sent { "send-button", "/button", "n=7" }, Sent { "send-base", "/base", "b=x" } }) {
        SCOPED_TRACE(sent.path);
        ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
        evaluate(*webView, std::string("document.getElementById('") + sent.button + "').click(); 0");
        ASSERT_TRUE(runUntil([&] { return webView->url() && webView->url()->absoluteString() == site.url(sent.path); }));
        EXPECT_TRUE(runUntil([&] { return evaluate(*webView, "!!document.getElementById('arrived')") == Value(true); }));
        auto requests = site.requests();
        auto request = std::find_if(requests.begin(), requests.end(), [&](const auto& r) { return r.path == sent.path; });
        ASSERT_NE(request, requests.end());
        EXPECT_EQ(request->method, "POST");
        EXPECT_EQ(request->body, sent.body);
        EXPECT_EQ(site.requestCount(sent.path), 1u);
    }

    // A page of its own, which no user's action has touched.
    ASSERT_TRUE(loadAndWait(*webView, site.url("/sends-by-itself")));
    ASSERT_TRUE(runUntil([&] { return evaluate(*webView, "document.body.dataset.sent === 'yes'") == Value(true); }));
    // Sent as the page asked, to a new window (which the engine does not open).
    EXPECT_EQ(evaluate(*webView, "document.body.dataset.targetAsSent"), Value(std::string("_blank")));
    EXPECT_EQ(webView->url()->absoluteString(), site.url("/sends-by-itself"));
    EXPECT_EQ(site.requestCount("/by-itself"), 0u);
}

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

// The video detector's cost in real WebKitGTK: one report (count every video,
// same-origin frame and player container, then post the count) on pages of
// 100, 1,000 and 10,000 elements with a few videos and frames, beside the
// bare document.querySelectorAll('video').length on the same page in the
// same run. Goal: a report within 3x of the bare count at 10,000 elements.
//
// The figures that matter are those after a change to the tree (the observer
// reports after every batch of changes); the unchanged-tree figures show
// WebKit's query caches. ChangeAlone is the cost of the change itself, in
// both "after change" figures.
//
// Times are measured inside the page (performance.now() around loops that
// run for at least 5 ms; the best of ten such windows), so the evaluation's round trip between the
// processes is not part of either figure. Needs a display: run it under
// xvfb-run -a.
#include "WebKitGTK/WebKitGTKEngine.h"

#include "Foundation/Bundle.h"
#include "Foundation/RunLoop.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKScriptMessageHandler.h"
#include "WebKit/WKWebView.h"

#include "LoopbackHttpServer.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

class CountingHandler : public WebKit::WKScriptMessageHandler {
public:
    void didReceiveScriptMessage(const std::shared_ptr<WebKit::WKUserContentController>&, const std::shared_ptr<WebKit::WKScriptMessage>&) override
    {
        ++messages;
    }
    long messages { 0 };
};

std::string detectorScript()
{
    auto path = Foundation::Bundle::main().path("VideoDetector", "js");
    std::ifstream file(path.value_or(""));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// `elements` elements in nested sections: 3 videos, one player container and
// two same-origin frames with a video each; the rest are paragraphs and spans.
std::string pageWith(int elements)
{
    std::string body = "<div class='video-js'><video></video></div><video></video><video></video>"
                       "<iframe src='/frame.html'></iframe><iframe src='/frame.html'></iframe>";
    int made = 7;
    while (made < elements) {
        body += "<section><p>text <span>a</span> <span>b</span></p><div><span>c</span></div></section>";
        made += 6;
    }
    return "<!DOCTYPE html><html><body>" + body + "</body></html>";
}

struct Environment {
    std::shared_ptr<Desktop::WebKitGTKEngine> engine;
    QuillTesting::LoopbackHttpServer server;
    std::shared_ptr<CountingHandler> handler = std::make_shared<CountingHandler>();
    std::map<int, std::shared_ptr<WebKit::WKWebView>> webViews;
    GtkWidget* window { nullptr };
};

Environment& environment()
{
    static Environment* env = [] {
        Foundation::RunLoop::setUpMain(Foundation::ClockKind::Real);
        auto* e = new Environment;
        Desktop::WebKitGTKEngineOptions options;
        options.storage = Desktop::WebKitGTKEngineOptions::Storage::ephemeral;
        options.hardwareAcceleration = Desktop::WebKitGTKEngineOptions::HardwareAcceleration::off;
        auto engine = Desktop::WebKitGTKEngine::install(options);
        if (!engine) {
            fprintf(stderr, "video_detector: %s (run under xvfb-run -a)\n", engine.error().localizedDescription().c_str());
            std::exit(1);
        }
        e->engine = engine.value();
        e->server.route("/frame.html", QuillTesting::LoopbackHttpServer::Response::ok("<video></video><p>frame</p>", "text/html"));
        for (int size : { 100, 1000, 10000 })
            e->server.route("/page" + std::to_string(size), QuillTesting::LoopbackHttpServer::Response::ok(pageWith(size), "text/html"));
        e->server.start();
        e->window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(e->window), 800, 600);
        gtk_window_present(GTK_WINDOW(e->window));
        return e;
    }();
    return *env;
}

WebKit::WKWebView& webViewFor(int size)
{
    auto& env = environment();
    auto& slot = env.webViews[size];
    if (slot)
        return *slot;
    slot = WebKit::WKWebView::create();
    auto controller = slot->configuration()->userContentController();
    // In the app's own script world, as the browser screen installs it.
    controller->addScriptMessageHandler(env.handler, WebKit::WKContentWorld::defaultClient(), "videoDetector");
    controller->addUserScript(WebKit::WKUserScript::create(detectorScript(), WebKit::WKUserScriptInjectionTime::atDocumentEnd,
        WebKit::WKUserScriptForMainFrameOnly::No, WebKit::WKContentWorld::defaultClient()));
    gtk_window_set_child(GTK_WINDOW(env.window), Desktop::WebKitGTKEngine::widget(slot->enginePage()));
    slot->load(Foundation::URLRequest(*Foundation::URL::withString(env.server.url("/page" + std::to_string(size)))));
    auto& loop = Foundation::RunLoop::main();
    loop.runUntil([&] { return slot->isLoading(); }, Foundation::Seconds(10));
    loop.runUntil([&] { return !slot->isLoading(); }, Foundation::Seconds(30));
    loop.runFor(Foundation::Seconds(0.7)); // the detector's own first reports
    return *slot;
}

// Seconds per run of `body` inside the page.
double timeInPage(WebKit::WKWebView& webView, const std::string& body)
{
    // The best of ten 5 ms windows: the machine's other work preempts some
    // windows, never makes one faster.
    std::string script = "(function () { var best = Infinity;"
                         " for (var w = 0; w < 10; ++w) {"
                         "   var n = 0, start = performance.now(), now = start;"
                         "   do { " + body + "; ++n; now = performance.now(); } while (now - start < 5);"
                         "   best = Math.min(best, (now - start) / n); }"
                         " return best / 1000; })()";
    std::optional<double> seconds;
    bool done = false;
    webView.evaluateJavaScript(script, WebKit::WKContentWorld::defaultClient(), [&](std::optional<Foundation::Value> result, std::optional<Foundation::Error>) {
        if (result)
            seconds = result->asDouble();
        done = true;
    });
    Foundation::RunLoop::main().runUntil([&] { return done; }, Foundation::Seconds(30));
    return seconds.value_or(0);
}

void run(benchmark::State& state, const std::string& body)
{
    auto& webView = webViewFor(int(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(timeInPage(webView, body));
}

constexpr const char* s_report = "window.webkit.messageHandlers.videoDetector.postMessage({ count: window.__countVideosAcrossFrames() })";
constexpr const char* s_bareCount = "document.querySelectorAll('video').length";
// A change to the tree, as before every report the observer sends: WebKit
// keeps query results while the tree stays as it is, so without a change
// both figures would measure its caches.
constexpr const char* s_change = "var e = document.createElement('span'); document.body.appendChild(e); e.remove(); ";

void BM_DetectorReportAfterChange(benchmark::State& state)
{
    run(state, std::string(s_change) + s_report);
    // Let the posted reports drain before the next benchmark.
    Foundation::RunLoop::main().runFor(Foundation::Seconds(0.5));
}

void BM_BareVideoCountAfterChange(benchmark::State& state)
{
    run(state, std::string(s_change) + s_bareCount);
}

void BM_DetectorCountAfterChange(benchmark::State& state)
{
    run(state, std::string(s_change) + "window.__countVideosAcrossFrames()");
}

void BM_ChangeAlone(benchmark::State& state)
{
    run(state, s_change);
}

void BM_PostAlone(benchmark::State& state)
{
    run(state, "window.webkit.messageHandlers.videoDetector.postMessage({ count: 1 })");
    Foundation::RunLoop::main().runFor(Foundation::Seconds(0.5));
}

void BM_DetectorReportUnchanged(benchmark::State& state)
{
    run(state, s_report);
    Foundation::RunLoop::main().runFor(Foundation::Seconds(0.5));
}

void BM_BareVideoCountUnchanged(benchmark::State& state)
{
    run(state, s_bareCount);
}

} // namespace

#define SIZES ->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(15)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_DetectorReportAfterChange) SIZES;
BENCHMARK(BM_BareVideoCountAfterChange) SIZES;
BENCHMARK(BM_DetectorCountAfterChange) SIZES;
BENCHMARK(BM_ChangeAlone) SIZES;
BENCHMARK(BM_PostAlone) SIZES;
BENCHMARK(BM_DetectorReportUnchanged) SIZES;
BENCHMARK(BM_BareVideoCountUnchanged) SIZES;

BENCHMARK_MAIN();

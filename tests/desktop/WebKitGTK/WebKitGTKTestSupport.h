// Shared set-up of the WebKitGTK integration tests: the real engine (in
// memory only, software rendering), web views shown in a window on the
// display (Xvfb in CI, so timers run at full speed as on a visible page),
// two loopback servers as two origins, and a recording presenter.
#pragma once

#include "WebKitGTK/WebKitGTKEngine.h"

#include "Foundation/Bundle.h"
#include "Foundation/Value.h"
#include "WebKit/PictureInPicturePresenter.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKScriptMessageHandler.h"
#include "WebKit/WKWebView.h"

#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace QuillTesting {

class RecordingMessageHandler : public WebKit::WKScriptMessageHandler {
public:
    void didReceiveScriptMessage(const std::shared_ptr<WebKit::WKUserContentController>&,
        const std::shared_ptr<WebKit::WKScriptMessage>& message) override
    {
        bodies.push_back(message->body());
    }
    std::vector<Foundation::Value> bodies;
};

class WebKitGTKTest : public RealTimeQuillTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "WebKitGTK needs a display: run under xvfb-run";
        Desktop::WebKitGTKEngineOptions options;
        options.storage = Desktop::WebKitGTKEngineOptions::Storage::ephemeral;
        // QUILLSCOPE_WEBKIT_ACCELERATED=1: with WebKit's GL compositing, where the machine has OpenGL.
        if (!std::getenv("QUILLSCOPE_WEBKIT_ACCELERATED"))
            options.hardwareAcceleration = Desktop::WebKitGTKEngineOptions::HardwareAcceleration::off;
        if (std::getenv("QUILLSCOPE_WEBKIT_CONSOLE"))
            options.consoleMessages = Desktop::WebKitGTKEngineOptions::ConsoleMessages::printed;
        auto engine = Desktop::WebKitGTKEngine::install(options);
        ASSERT_TRUE(engine.ok()) << engine.error().localizedDescription();
        WebKit::PictureInPicturePresenter::setShared(presenter);
        site.start();
        otherOrigin.start();
    }

    void TearDown() override
    {
        for (GtkWidget* window : m_windows)
            gtk_window_destroy(GTK_WINDOW(window));
        m_windows.clear();
        WebKit::WebEngine::setShared(nullptr);
        WebKit::PictureInPicturePresenter::setShared(nullptr);
    }

    static std::string detectorScript()
    {
        auto path = Foundation::Bundle::main().path("VideoDetector", "js");
        EXPECT_TRUE(path.has_value()) << "VideoDetector.js is not among the resources";
        std::ifstream file(path.value_or(""));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // A web view in its own window; with `detector`, the video detector and
    // its handler are installed as the browser screen installs them (in the
    // app's script world).
    std::shared_ptr<WebKit::WKWebView> makeWebView(bool detector = true)
    {
        auto webView = WebKit::WKWebView::create();
        webView->configuration()->setAllowsInlineMediaPlayback(true);
        webView->configuration()->setAllowsPictureInPictureMediaPlayback(true);
        webView->configuration()->setMediaTypesRequiringUserActionForPlayback(WebKit::WKAudiovisualMediaTypes::all);
        if (detector) {
            auto controller = webView->configuration()->userContentController();
            controller->addScriptMessageHandler(handler, WebKit::WKContentWorld::defaultClient(), "videoDetector");
            controller->addUserScript(WebKit::WKUserScript::create(detectorScript(),
                WebKit::WKUserScriptInjectionTime::atDocumentEnd, WebKit::WKUserScriptForMainFrameOnly::No,
                WebKit::WKContentWorld::defaultClient()));
        }
        GtkWidget* window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
        gtk_window_set_child(GTK_WINDOW(window), Desktop::WebKitGTKEngine::widget(webView->enginePage()));
        gtk_window_present(GTK_WINDOW(window));
        m_windows.push_back(window);
        return webView;
    }

    bool loadAndWait(WebKit::WKWebView& webView, const std::string& url)
    {
        webView.load(Foundation::URLRequest(*Foundation::URL::withString(url)));
        bool started = runUntil([&] { return webView.isLoading(); });
        return started && runUntil([&] { return !webView.isLoading(); }, 60);
    }

    // Runs the script in the page's world (as the page's own script would).
    std::optional<Foundation::Value> evaluate(WebKit::WKWebView& webView, const std::string& script,
        std::optional<Foundation::Error>* errorOut = nullptr, WebKit::WKContentWorld world = WebKit::WKContentWorld::page())
    {
        bool done = false;
        std::optional<Foundation::Value> value;
        webView.evaluateJavaScript(script, world, [&](std::optional<Foundation::Value> result, std::optional<Foundation::Error> error) {
            value = std::move(result);
            if (errorOut)
                *errorOut = std::move(error);
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; })) << "no answer to " << script;
        return value;
    }

    // Runs the script in the app's world, where the app's own scripts run.
    std::optional<Foundation::Value> evaluateInApp(WebKit::WKWebView& webView, const std::string& script,
        std::optional<Foundation::Error>* errorOut = nullptr)
    {
        return evaluate(webView, script, errorOut, WebKit::WKContentWorld::defaultClient());
    }

    // Waits until a report with the count has arrived.
    bool waitForReport(std::int64_t count, double seconds = 30)
    {
        return runUntil([&] {
            for (const auto& body : handler->bodies) {
                const Foundation::Value* value = body.find("count");
                if (value && value->asInteger() == count)
                    return true;
            }
            return false;
        }, seconds);
    }

    // How many system-log lines so far hold the text.
    long logLinesWith(const std::string& text) const
    {
        auto lines = m_console.systemLogLines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    static std::string page(const std::string& body) { return "<!DOCTYPE html><html><head><title>t</title></head><body>" + body + "</body></html>"; }
    void servePage(LoopbackHttpServer& server, const std::string& path, const std::string& body)
    {
        server.route(path, LoopbackHttpServer::Response::ok(page(body), "text/html"));
    }

    LoopbackHttpServer site;
    LoopbackHttpServer otherOrigin;
    std::shared_ptr<RecordingMessageHandler> handler = std::make_shared<RecordingMessageHandler>();
    std::shared_ptr<WebKit::RecordingPictureInPicturePresenter> presenter = WebKit::RecordingPictureInPicturePresenter::create();

    static constexpr const char* countExpression =
        "(window.__countVideosAcrossFrames ? window.__countVideosAcrossFrames() : Array.from(document.querySelectorAll('video')).length)";

private:
    std::vector<GtkWidget*> m_windows;
};

} // namespace QuillTesting

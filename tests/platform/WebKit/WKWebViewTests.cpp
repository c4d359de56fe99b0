// WKWebView on the scripted engine: what the web view adds to an engine
// (observation of url and title, the request time-out, script-message
// delivery, the picture-in-picture gate, a crashed content process).
#include "UIKit/ClassRegistry.h"
#include "WebKit/PictureInPicturePresenter.h"
#include "WebKit/ScriptedWebEngine.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKWebView.h"

#include "QuillTest.h"

#include <gmock/gmock.h>

using namespace WebKit;
using Foundation::Value;

namespace {

class WKWebViewTest : public QuillTesting::QuillTest {
protected:
    // Member initializers run before this body, so the engine and presenter already exist when
    // they are installed as shared instances. Every web view a test creates uses them. The
    // destructor clears both, so later tests cannot reach this fixture's objects.
    WKWebViewTest()
    {
        WebEngine::setShared(engine);
        PictureInPicturePresenter::setShared(presenter);
    }
    ~WKWebViewTest() override
    {
        WebEngine::setShared(nullptr);
        PictureInPicturePresenter::setShared(nullptr);
    }

    // Uses the default cache policy and a time-out in seconds. The result of URL::withString is
    // dereferenced, so `text` must parse as a URL.
    static Foundation::URLRequest request(const std::string& text, double timeout = 60)
    {
        return Foundation::URLRequest(*Foundation::URL::withString(text), Foundation::URLRequestCachePolicy::UseProtocolCachePolicy, timeout);
    }

    // After each WKWebView::create, engine->lastPage() returns the page that web view made.
    std::shared_ptr<ScriptedWebEngine> engine = ScriptedWebEngine::create();
    // Records each presentation that reaches the presenter. setAnswer decides whether the
    // presenter reports that its window came up.
    std::shared_ptr<RecordingPictureInPicturePresenter> presenter = RecordingPictureInPicturePresenter::create();
};

class RecordingHandler : public WKScriptMessageHandler {
public:
    // Keeps each message's name and body in arrival order.
    void didReceiveScriptMessage(const std::shared_ptr<WKUserContentController>&, const std::shared_ptr<WKScriptMessage>& message) override
    {
        messages.push_back({ message->name(), message->body() });
    }
    std::vector<std::pair<std::string, Value>> messages;
};

TEST_F(WKWebViewTest, LoadAppliesTheConfigurationAndTheURLFollowsTheEngine)
{
    auto webView = WKWebView::create();
    webView->configuration()->setAllowsInlineMediaPlayback(true);
    webView->configuration()->setMediaTypesRequiringUserActionForPlayback(WKAudiovisualMediaTypes::all);
    webView->setBackgroundColor(UIKit::UIColor(0.1, 0.2, 0.3, 1));
    std::vector<std::optional<std::string>> seen;
    // An absent new value and a null URL are both recorded as nullopt.
    auto observation = webView->observeURL(Foundation::NSKeyValueObservingOptionNew, [&](WKWebView&, const auto& change) {
        seen.push_back(change.newValue && *change.newValue ? std::optional((*change.newValue)->absoluteString()) : std::nullopt);
    });
    // Tells the engine which title to report once that URL loads.
    engine->setTitle("https://a.example.com/", "Page A");

    webView->load(request("https://a.example.com/"));
    auto& page = engine->lastPage();
    ASSERT_EQ(page.loadRequests().size(), 1u);
    EXPECT_EQ(page.loadRequests()[0].url, "https://a.example.com/");
    EXPECT_TRUE(page.mediaSettingsAtLoads()[0].allowsInlineMediaPlayback);
    EXPECT_EQ(page.backgroundColor(), UIKit::UIColor(0.1, 0.2, 0.3, 1));
    EXPECT_FALSE(webView->url().has_value()); // reports come later, from the run loop

    // Running the loop once delivers the pending reports, so the URL and the title are now known.
    advance(0);
    EXPECT_EQ(webView->url()->absoluteString(), "https://a.example.com/");
    EXPECT_EQ(webView->title(), "Page A");

    // Navigating to b extends the history. Going back then returns to a.
    page.navigate("https://b.example.com/next", "Page B");
    webView->goBack();
    advance(0);
    EXPECT_EQ(webView->url()->absoluteString(), "https://a.example.com/");
    webView->goBack(); // first page of the history: nothing happens
    webView->goForward();
    advance(0);
    EXPECT_EQ(webView->url()->absoluteString(), "https://b.example.com/next");
    webView->goForward(); // last page: nothing happens
    advance(0);
    // The two calls that had no effect added nothing, so `seen` holds exactly four reports.
    EXPECT_THAT(seen, ::testing::ElementsAre("https://a.example.com/", "https://b.example.com/next", "https://a.example.com/",
                          "https://b.example.com/next"));

    // After invalidate, a further navigation adds no entry.
    observation->invalidate();
    page.navigate("https://c.example.com/");
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(WKWebViewTest, ALoadWithoutAResponseWithinItsTimeOutIsStopped)
{
    // In manual mode a load stays pending until commitLoad. The time-out is then the only thing
    // that can end it.
    engine->setLoadCompletion(ScriptedLoadCompletion::manual);
    auto webView = WKWebView::create();
    webView->load(request("https://slow.example.com/", 60));
    auto& page = engine->lastPage();
    // 59.9 seconds is just under the 60-second time-out. Another 0.2 seconds crosses it, so the
    // page is stopped once and the error is NSURLErrorDomain -1001.
    advance(59.9);
    EXPECT_EQ(page.stopCount(), 0);
    advance(0.2);
    EXPECT_EQ(page.stopCount(), 1);
    ASSERT_TRUE(webView->lastLoadError().has_value());
    EXPECT_EQ(webView->lastLoadError()->domain, "NSURLErrorDomain");
    EXPECT_EQ(webView->lastLoadError()->code, -1001);

    // A load whose response arrives in time is left alone, and a new load
    // replaces the old load's time-out.
    webView->load(request("https://slow.example.com/2", 10));
    // Five seconds into its 10-second time-out, the second load is replaced. The third load
    // commits after 1 second, and 30 more seconds then pass without a stop. Neither time-out
    // fires, and lastLoadError is empty afterwards.
    advance(5);
    webView->load(request("https://fast.example.com/", 10));
    advance(1);
    page.commitLoad();
    advance(30);
    EXPECT_EQ(page.stopCount(), 1);
    EXPECT_FALSE(webView->lastLoadError().has_value());
}

TEST_F(WKWebViewTest, ScriptMessagesReachTheHandlerOfTheirNameWhileItLives)
{
    auto webView = WKWebView::create();
    auto handler = std::make_shared<RecordingHandler>();
    webView->configuration()->userContentController()->addScriptMessageHandler(handler, "videoDetector");
    auto& page = engine->lastPage();
    // Registering a handler passes its name to the page at once.
    EXPECT_THAT(page.messageHandlerNames(), ::testing::ElementsAre("videoDetector"));

    // The post returns whether the name is registered, and delivery is synchronous: the handler
    // holds the message right away. "other" is not registered, so it returns false.
    EXPECT_TRUE(page.postScriptMessage("videoDetector", Value(Value::Dictionary { { "count", 2 } })));
    EXPECT_FALSE(page.postScriptMessage("other", Value(1)));
    ASSERT_EQ(handler->messages.size(), 1u);
    EXPECT_EQ(handler->messages[0].second.find("count")->asInteger(), 2);

    // Held weakly: a handler that has gone receives nothing, and nothing crashes.
    handler.reset();
    // The name stays registered, so the post is still accepted even though no handler receives it.
    EXPECT_TRUE(page.postScriptMessage("videoDetector", Value(3)));
}

TEST_F(WKWebViewTest, UserScriptsAndHandlersReachWebViewsMadeLater)
{
    auto configuration = WKWebViewConfiguration::create();
    auto handler = std::make_shared<RecordingHandler>();
    // Scripts and handlers added to the configuration before the web view exists reach its page.
    // ForMainFrameOnly::No arrives as allFrames.
    configuration->userContentController()->addUserScript(
        WKUserScript::create("window.x = 1", WKUserScriptInjectionTime::atDocumentEnd, WKUserScriptForMainFrameOnly::No));
    configuration->userContentController()->addScriptMessageHandler(handler, "h");
    auto webView = WKWebView::create(UIKit::CGRect::zero(), configuration);
    auto& page = engine->lastPage();
    ASSERT_EQ(page.userScripts().size(), 1u);
    EXPECT_EQ(page.userScripts()[0].frames, WKUserScriptFrames::allFrames);
    EXPECT_EQ(page.userScripts()[0].injectionTime, WKUserScriptInjectionTime::atDocumentEnd);
    EXPECT_TRUE(page.messageHandlerNames().contains("h"));
}

TEST_F(WKWebViewTest, ASecondHandlerUnderTheSameNameIsAProgrammerError)
{
    auto webView = WKWebView::create();
    auto controller = webView->configuration()->userContentController();
    auto handler = std::make_shared<RecordingHandler>();
    controller->addScriptMessageHandler(handler, "videoDetector");
    // Registering the same name twice on one controller aborts with this message.
    EXPECT_DEATH(controller->addScriptMessageHandler(handler, "videoDetector"), "when one already exists");
}

TEST_F(WKWebViewTest, EvaluationResultsAndErrorsArriveLater)
{
    auto webView = WKWebView::create();
    auto& page = engine->lastPage();
    // Chooses a result for each source: a value, an exception or undefined.
    page.setEvaluationHandler([](const std::string& source) {
        if (source == "1 + 1")
            return ScriptedEvaluation::value(Value(2));
        if (source == "throw 1")
            return ScriptedEvaluation::exception("boom");
        return ScriptedEvaluation::undefinedValue();
    });
    std::vector<std::string> outcomes;
    auto record = [&](std::optional<Value> result, std::optional<Foundation::Error> error) {
        // Each completion is recorded as "error <code>", "value <n>", or "none" when neither a
        // value nor an error arrives.
        outcomes.push_back(error ? "error " + std::to_string(error->code) : result ? "value " + std::to_string(*result->asInteger()) : "none");
    };
    webView->evaluateJavaScript("1 + 1", record);
    webView->evaluateJavaScript("throw 1", record);
    webView->evaluateJavaScript("void 0", record);
    webView->evaluateJavaScript("no completion");
    EXPECT_TRUE(outcomes.empty());
    // All four evaluations are still running, including the one without a completion. Results
    // arrive only from the run loop. The exception arrives as error code 4, undefined arrives as
    // "none", and the evaluation without a completion records nothing.
    EXPECT_EQ(webView->runningEvaluationCount(), 4);
    advance(0);
    EXPECT_THAT(outcomes, ::testing::ElementsAre("value 2", "error 4", "none"));
    EXPECT_EQ(webView->runningEvaluationCount(), 0);
}

// One row of the presentation table: how the request is made and what the presenter and the
// caller's callback must see.
struct PresentationCase {
    const char* name;
    bool duringAppEvaluation;
    bool userActivation;
    const char* mode;
    bool pictureInPictureAllowed;
    bool presented;
    bool inTopDocument = true;
    bool windowComesUp = true; // the presenter's answer
    // What the caller's promise learns; none for a mode without one.
    std::optional<WebEnginePresentationOutcome> outcome = WebEnginePresentationOutcome::started;
};

class PresentationGate : public WKWebViewTest, public ::testing::WithParamInterface<PresentationCase> { };

TEST_P(PresentationGate, OnlyTheAppsScriptOrTheUsersClickReachesThePresenter)
{
    // The page is loaded and the run loop advanced first, so the page URL given to the presenter
    // is known.
    const auto& c = GetParam();
    presenter->setAnswer(c.windowComesUp);
    auto webView = WKWebView::create();
    webView->configuration()->setAllowsPictureInPictureMediaPlayback(c.pictureInPictureAllowed);
    webView->load(request("https://video.example.com/watch"));
    advance(0);
    auto& page = engine->lastPage();
    std::vector<WebEnginePresentationOutcome> outcomes;
    // The arguments in order are: mode, video source, whether the request comes from the top
    // document, a flag, user activation, video ID 17, and the outcome callback.
    WebEnginePresentationRequest presentation { c.mode, "https://video.example.com/v.mp4", c.inTopDocument, true, c.userActivation, 17,
        [&](WebEnginePresentationOutcome outcome) { outcomes.push_back(outcome); } };
    // The request is issued from inside the evaluation handler, so it arrives while the app's own
    // evaluateJavaScript is running.
    if (c.duringAppEvaluation) {
        page.setEvaluationHandler([&](const std::string&) {
            page.requestPresentation(presentation);
            return ScriptedEvaluation::undefinedValue();
        });
        webView->evaluateJavaScript("document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")");
        advance(0);
    } else {
        page.requestPresentation(presentation);
    }
    ASSERT_EQ(presenter->requests().size(), c.presented ? 1u : 0u);
    if (c.presented) {
        EXPECT_EQ(presenter->requests()[0].videoSource, "https://video.example.com/v.mp4");
        EXPECT_EQ(presenter->requests()[0].pageURL, "https://video.example.com/watch");
        // The presenter holds the web view weakly. lock() must yield this same view.
        EXPECT_EQ(presenter->requests()[0].webView.lock(), webView);
        EXPECT_EQ(presenter->requests()[0].videoID, 17u);
    }
    if (c.outcome)
        EXPECT_THAT(outcomes, ::testing::ElementsAre(*c.outcome));
    else
        EXPECT_TRUE(outcomes.empty());
}

using Outcome = WebEnginePresentationOutcome;
// Row by row: without user activation, the result is notAllowed even during app script. With it, a
// picture-in-picture request from the top document is presented. Inline mode presents nothing and
// reports no outcome. Picture-in-picture disabled in the configuration, or a request from a frame,
// gives notSupported. A presenter whose window does not come up gives failed after presenting.
// Each row's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Table, PresentationGate,
    ::testing::Values(
        PresentationCase { "AppScript", true, true, "picture-in-picture", true, true },
        PresentationCase { "PageAlone", false, false, "picture-in-picture", true, false, true, true, Outcome::notAllowed },
        PresentationCase { "PageOwnClick", false, true, "picture-in-picture", true, true },
        PresentationCase { "PageTimerDuringAppScript", true, false, "picture-in-picture", true, false, true, true, Outcome::notAllowed },
        PresentationCase { "InlineMode", true, true, "inline", true, false, true, true, std::nullopt },
        PresentationCase { "NotAllowed", true, true, "picture-in-picture", false, false, true, true, Outcome::notSupported },
        PresentationCase { "FramesOwnClick", false, true, "picture-in-picture", true, false, false, true, Outcome::notSupported },
        PresentationCase { "WindowCannotComeUp", false, true, "picture-in-picture", true, true, true, false, Outcome::failed }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WKWebViewTest, HandlersOfEachWorldHearOnlyScriptsOfTheirWorld)
{
    auto webView = WKWebView::create();
    auto pageHandler = std::make_shared<RecordingHandler>();
    auto appHandler = std::make_shared<RecordingHandler>();
    auto controller = webView->configuration()->userContentController();
    controller->addScriptMessageHandler(pageHandler, "page");
    controller->addScriptMessageHandler(appHandler, WKContentWorld::defaultClient(), "videoDetector");
    auto& page = engine->lastPage();
    // Each handler is registered under its own world: the page world by default, the client world
    // for defaultClient.
    EXPECT_THAT(page.messageHandlers(), ::testing::UnorderedElementsAre(std::pair { WebEngineWorld::page, std::string("page") },
                                            std::pair { WebEngineWorld::client, std::string("videoDetector") }));

    // A name posted in a world where it is not registered is refused. Only the matching world
    // delivers, and it delivers synchronously.
    EXPECT_FALSE(page.postScriptMessage("videoDetector", Value(7), WebEngineWorld::page));
    EXPECT_TRUE(page.postScriptMessage("videoDetector", Value(2), WebEngineWorld::client));
    EXPECT_FALSE(page.postScriptMessage("page", Value(7), WebEngineWorld::client));
    ASSERT_EQ(appHandler->messages.size(), 1u);
    EXPECT_EQ(appHandler->messages[0].second, Value(2));
    EXPECT_TRUE(pageHandler->messages.empty());

    // Each evaluation records its world in order: client for defaultClient, page when no world is
    // given.
    webView->evaluateJavaScript("1", WKContentWorld::defaultClient());
    webView->evaluateJavaScript("2");
    EXPECT_THAT(page.evaluationWorlds(), ::testing::ElementsAre(WebEngineWorld::client, WebEngineWorld::page));
}

TEST_F(WKWebViewTest, ACrashedContentProcessFailsRunningEvaluationsAndTheViewStaysUsable)
{
    auto webView = WKWebView::create();
    webView->load(request("https://a.example.com/"));
    advance(0);
    auto& page = engine->lastPage();
    page.setEvaluationHandler([](const std::string&) { return ScriptedEvaluation::value(Value(1)); });
    std::optional<Foundation::Error> failure;
    webView->evaluateJavaScript("1", [&](auto, auto error) { failure = error; });
    // The content process ends while the evaluation is still pending. Its completion receives
    // WKErrorWebContentProcessTerminated at once, without a run-loop turn. The URL is cleared and
    // no evaluation is left running.
    page.terminateContentProcess();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code, WKErrorWebContentProcessTerminated);
    EXPECT_FALSE(webView->url().has_value());
    EXPECT_EQ(webView->runningEvaluationCount(), 0);

    // reload restores the last URL, and evaluations work again afterwards.
    webView->reload();
    advance(0);
    EXPECT_EQ(webView->url()->absoluteString(), "https://a.example.com/");
    std::optional<Value> result;
    webView->evaluateJavaScript("1", [&](auto value, auto) { result = value; });
    advance(0);
    EXPECT_EQ(result, Value(1));
}

TEST_F(WKWebViewTest, ANibMakesAWebViewWithItsMediaSettings)
{
    // Creates the web view by its registered class name. The properties are then set the way a nib
    // sets them, from string values such as "YES" and "all", and end up on the configuration.
    auto made = UIKit::ClassRegistry::shared().instantiate("WKWebView");
    auto webView = made.as<WKWebView>();
    ASSERT_TRUE(webView);
    UIKit::ClassRegistry::shared().setProperty(made, UIKit::NibValue("allowsInlineMediaPlayback", "YES"));
    UIKit::ClassRegistry::shared().setProperty(made, UIKit::NibValue("mediaTypesRequiringUserActionForPlayback", "all"));
    EXPECT_TRUE(webView->configuration()->allowsInlineMediaPlayback());
    EXPECT_EQ(webView->configuration()->mediaTypesRequiringUserActionForPlayback(), WKAudiovisualMediaTypes::all);
}

} // namespace

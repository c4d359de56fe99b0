// Script messages from the detector and the picture-in-picture action.
#include "BrowserScreenTestSupport.h"

#include "AppBackend/RemoteConfig.h"
#include "Services/Config.h"
#include "Services/ReviewPrompt.h"
#include "UIKit/UIAlertController.h"
#include "WebKit/WKScriptMessage.h"

using QuillTesting::BrowserScreenTest;
using Quillscope::BrowserViewController;
using Foundation::Value;

namespace {

// One script message: the handler it is posted to, its body and the count expected afterwards; an
// expected 7 means the message was ignored.
struct MessageCase {
    const char* name;
    std::string handler;
    Value body;
    std::int64_t expected; // the count starts at 7
};

class ScriptMessages : public BrowserScreenTest, public ::testing::WithParamInterface<MessageCase> { };

TEST_P(ScriptMessages, OnlyACountOrABareIntegerChangesTheDetectedCount)
{
    const auto& c = GetParam();
    auto screen = open("example.com");
    // Seeded with 7, which no accepted row sends, so a count still at 7 proves the message was
    // ignored.
    screen->detectedVideoCount = 7;
    if (c.handler == "videoDetector") {
        // Only the app's own world can post to it; the page's world cannot.
        EXPECT_FALSE(page().postScriptMessage(c.handler, Value(9), WebKit::WebEngineWorld::page));
        // The earlier false return means the 9 never reached the screen, so only this body can
        // move the count.
        EXPECT_TRUE(page().postScriptMessage(c.handler, c.body, WebKit::WebEngineWorld::client));
    } else {
        // Other handler names are not registered on the page, so the message is handed to
        // handleScriptMessage directly to show that the screen itself ignores it by name.
        screen->handleScriptMessage(*WebKit::WKScriptMessage::create(c.handler, c.body));
    }
    EXPECT_EQ(screen->detectedVideoCount, c.expected);
}

// 100,000 ones: a large body that must be ignored like any other array.
Value::Array hugeArray()
{
    return Value::Array(100000, Value(1));
}

// Only an integer is accepted, bare or under "count", even zero, negative or beside extra keys;
// digits as text, reals, booleans, a nested object, arrays, null, an object without "count" and
// any other handler name all leave the count at 7.
INSTANTIATE_TEST_SUITE_P(Table, ScriptMessages,
    ::testing::Values(
        MessageCase { "ObjectWithCount", "videoDetector", Value(Value::Dictionary { { "count", 3 } }), 3 },
        MessageCase { "ObjectWithZero", "videoDetector", Value(Value::Dictionary { { "count", 0 } }), 0 },
        MessageCase { "ObjectWithNegative", "videoDetector", Value(Value::Dictionary { { "count", -2 } }), -2 },
        MessageCase { "ObjectWithCountAndMore", "videoDetector", Value(Value::Dictionary { { "count", 4 }, { "x", "y" } }), 4 },
        MessageCase { "BareNumber", "videoDetector", Value(3), 3 },
        MessageCase { "DigitAsText", "videoDetector", Value("3"), 7 },
        MessageCase { "CountAsText", "videoDetector", Value(Value::Dictionary { { "count", "3" } }), 7 },
        MessageCase { "CountAsReal", "videoDetector", Value(Value::Dictionary { { "count", 2.5 } }), 7 },
        MessageCase { "CountAsBool", "videoDetector", Value(Value::Dictionary { { "count", true } }), 7 },
        MessageCase { "BareBool", "videoDetector", Value(true), 7 },
        MessageCase { "EmptyObject", "videoDetector", Value(Value::Dictionary {}), 7 },
        MessageCase { "ObjectWithoutCount", "videoDetector", Value(Value::Dictionary { { "videos", 3 } }), 7 },
        MessageCase { "NestedJunk", "videoDetector",
            Value(Value::Dictionary { { "count", Value::Dictionary { { "count", 5 } } }, { "a", Value::Array { Value(), 1 } } }), 7 },
        MessageCase { "HugeArray", "videoDetector", Value(hugeArray()), 7 },
        MessageCase { "Null", "videoDetector", Value(), 7 },
        MessageCase { "OtherHandlerName", "somethingElse", Value(Value::Dictionary { { "count", 3 } }), 7 }),
    [](const auto& info) { return std::string(info.param.name); });

// Two reports in a row: the count follows the later one, 1, rather than the larger one or their
// sum.
TEST_F(BrowserScreenTest, TheLastReportWins)
{
    auto screen = open("example.com");
    page().postScriptMessage("videoDetector", Value(Value::Dictionary { { "count", 2 } }));
    page().postScriptMessage("videoDetector", Value(Value::Dictionary { { "count", 1 } }));
    EXPECT_EQ(screen->detectedVideoCount, 1);
}

// count is what the video-count script returns (nullopt for undefined), mainTabIndex is the remote
// config default, and plays and alert are the outcomes expected.
struct PipCase {
    const char* name;
    std::optional<Value> count;
    long mainTabIndex;
    bool plays;
    bool alert;
};

class PictureInPictureAction : public BrowserScreenTest, public ::testing::WithParamInterface<PipCase> { };

TEST_P(PictureInPictureAction, PlaysThePagesVideoOrTellsThereIsNone)
{
    const auto& c = GetParam();
    // The screen reads mainTabIndex from this default when it decides whether a page without video
    // gets the alert.
    Quillscope::Config::shared().remoteConfig()->setDefaults(Value::Dictionary { { "mainTabIndex", c.mainTabIndex } });
    auto screen = open("https://video.example.com/watch");
    // The scripted page answers the count script with the row's value and, when the presentation
    // script runs, requests picture-in-picture as a page video would; every other script yields
    // undefined.
    page().setEvaluationHandler([&](const std::string& source) {
        if (source == BrowserViewController::videoCountScript)
            return c.count ? WebKit::ScriptedEvaluation::value(*c.count) : WebKit::ScriptedEvaluation::undefinedValue();
        if (source == BrowserViewController::presentationScript)
            page().requestPresentation({ "picture-in-picture", "https://video.example.com/v.mp4", true, true, true });
        return WebKit::ScriptedEvaluation::undefinedValue();
    });
    auto button = screen->bPip.lock();
    ASSERT_TRUE(button);
    button->tap();
    // Right after the tap only the count script has run: the rest waits for its completion, which
    // runs only when advance(0) drains the queue.
    EXPECT_EQ(page().evaluatedScripts(), std::vector<std::string> { BrowserViewController::videoCountScript });
    advance(0);

    if (c.plays) {
        EXPECT_EQ(page().evaluatedScripts(), (std::vector<std::string> { BrowserViewController::videoCountScript,
                                                 BrowserViewController::playScript, BrowserViewController::presentationScript }));
        // All three run in the app's own world: the page can neither answer the count nor stand in for the video.
        EXPECT_EQ(page().evaluationWorlds(), std::vector<WebKit::WebEngineWorld>(3, WebKit::WebEngineWorld::client));
        // A second drain lets the presentation request reach the recording presenter.
        advance(0);
        EXPECT_EQ(presenter->requests().size(), 1u);
        // A successful picture-in-picture also leaves a review request pending.
        EXPECT_TRUE(Quillscope::reviewRequestPending());
    } else {
        EXPECT_EQ(page().evaluatedScripts().size(), 1u);
        EXPECT_TRUE(presenter->requests().empty());
        EXPECT_FALSE(Quillscope::reviewRequestPending());
    }
    auto alert = std::dynamic_pointer_cast<UIKit::UIAlertController>(navigation->presentedViewController());
    ASSERT_EQ(alert != nullptr, c.alert);
    if (alert) {
        EXPECT_EQ(alert->preferredStyle(), UIKit::UIAlertController::Style::alert);
        EXPECT_EQ(alert->title(), std::nullopt);
        EXPECT_EQ(alert->message(), "Video not found");
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions()[0]->title(), "Ok");
        EXPECT_EQ(alert->actions()[0]->style(), UIKit::UIAlertAction::Style::cancel);
        // Lets the alert's presentation finish before its button is chosen, then lets the
        // dismissal finish.
        advance(1);
        EXPECT_TRUE(alert->chooseAction("Ok"));
        advance(1);
        EXPECT_EQ(navigation->presentedViewController(), nullptr);
    }
}

// Playing needs a positive integer count; without a play the alert appears only when mainTabIndex
// is 0, so a zero count on tab 1 or 2 ends silently, with neither a presenter call nor an alert.
INSTANTIATE_TEST_SUITE_P(Table, PictureInPictureAction,
    ::testing::Values(
        PipCase { "OneVideo", Value(1), 0, true, false },
        PipCase { "ThreeVideosOtherTab", Value(3), 2, true, false },
        PipCase { "NoVideoTab0", Value(0), 0, false, true },
        PipCase { "NoVideoTab1", Value(0), 1, false, false },
        PipCase { "NoVideoTab2", Value(0), 2, false, false },
        PipCase { "NoResultTab0", std::nullopt, 0, false, true },
        PipCase { "NegativeTab0", Value(-1), 0, false, true },
        PipCase { "CountAsTextTab0", Value("2"), 0, false, true },
        PipCase { "CountAsRealTab0", Value(1.5), 0, false, true },
        PipCase { "CountAsTextTab1", Value("2"), 1, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A script exception counts as no video, so on tab 0 the alert appears.
TEST_F(BrowserScreenTest, AnEvaluationErrorCountsAsNoVideo)
{
    Quillscope::Config::shared().remoteConfig()->setDefaults(Value::Dictionary { { "mainTabIndex", 0 } });
    auto screen = open("example.com");
    page().setEvaluationHandler([](const std::string&) { return WebKit::ScriptedEvaluation::exception("no page"); });
    screen->pipPressed(nullptr);
    advance(0);
    EXPECT_NE(std::dynamic_pointer_cast<UIKit::UIAlertController>(navigation->presentedViewController()), nullptr);
}

TEST_F(BrowserScreenTest, TheCountCompletionRunsAfterTheScreenIsPopped)
{
    Quillscope::Config::shared().remoteConfig()->setDefaults(Value::Dictionary { { "mainTabIndex", 0 } });
    auto screen = open("example.com");
    std::weak_ptr<BrowserViewController> weakScreen = screen;
    page().setEvaluationHandler([](const std::string&) { return WebKit::ScriptedEvaluation::value(Value(0)); });
    screen->pipPressed(nullptr);
    // Popping the screen and dropping the test's own reference leave the pending count completion
    // as the only holder of the screen.
    screen->backPressed();
    screen.reset();
    advance(1);
    // The completion kept the screen alive until it ran; then it went away.
    EXPECT_TRUE(weakScreen.expired());
}

} // namespace

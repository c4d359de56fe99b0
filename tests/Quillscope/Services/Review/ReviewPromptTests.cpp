#include "QuillTest.h"

#include "Foundation/UserDefaults.h"
#include "Services/Analytics.h"
#include "Services/ReviewPrompt.h"
#include "StoreKit/SKStoreReviewController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScene.h"

#include <fstream>

using namespace Quillscope;
using StoreKit::SKStoreReviewController;
using UIKit::UISceneActivationState;

namespace {

class ReviewPromptTest : public QuillTesting::QuillTest {
protected:
    // The bundle's build number, or none; must run before anything reads the bundle.
    void useBuild(std::optional<std::string> build)
    {
        auto folder = home() / "Resources";
        std::filesystem::create_directories(folder);
        std::ofstream plist(folder / "Info.plist");
        plist << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleName</key><string>Quillscope</string>)";
        if (build)
            plist << "<key>CFBundleVersion</key><string>" << *build << "</string>";
        plist << "</dict></plist>\n";
        plist.close();
        setenv("QUILLSCOPE_RESOURCES", folder.c_str(), 1);
    }

    std::shared_ptr<UIKit::UIScene> activeScene()
    {
        auto& application = UIKit::UIApplication::shared();
        auto scene = application.connectScene();
        application.activate(scene);
        EXPECT_EQ(scene->activationState(), UISceneActivationState::foregroundActive);
        return scene;
    }

    std::size_t requestCount() { return SKStoreReviewController::recordedRequests().size(); }
    Foundation::UserDefaults& defaults() { return Foundation::UserDefaults::standard(); }
};

TEST_F(ReviewPromptTest, FirstCallOfABuildAsksTwoSecondsLater)
{
    useBuild("42");
    auto scene = activeScene();
    requestReviewIfNeeded();
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "currentBuild: Optional(\"42\")", "previousBuild: nil" }));
    EXPECT_TRUE(reviewRequestPending());
    advance(1.99);
    EXPECT_EQ(requestCount(), 0u);
    advance(0.01);
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_EQ(SKStoreReviewController::recordedRequests()[0].scene.lock(), scene);
    EXPECT_EQ(defaults().stringForKey("lastReviewAppVersion"), "42");
    EXPECT_EQ(defaults().objectForKey("reviewCount"), Foundation::Value(0));
    EXPECT_FALSE(reviewRequestPending());

    // Later in the same build: the two lines, then nothing.
    requestReviewIfNeeded();
    advance(5);
    EXPECT_EQ(requestCount(), 1u);
    auto lines = consoleLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "currentBuild: Optional(\"42\")");
    EXPECT_EQ(lines[3], "previousBuild: Optional(\"42\")");
}

TEST_F(ReviewPromptTest, ALaterLaunchOfTheSameBuildDoesNotAskButANewBuildDoes)
{
    useBuild("43");
    defaults().set("42", "lastReviewAppVersion");
    defaults().set(5, "reviewCount");
    activeScene();
    requestReviewIfNeeded();
    EXPECT_EQ(consoleLines()[1], "previousBuild: Optional(\"42\")");
    advance(2);
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(defaults().stringForKey("lastReviewAppVersion"), "43");
    EXPECT_EQ(defaults().integerForKey("reviewCount"), 0);
}

TEST_F(ReviewPromptTest, SameBuildStoredBeforeAsksNothing)
{
    useBuild("42");
    defaults().set("42", "lastReviewAppVersion");
    activeScene();
    requestReviewIfNeeded();
    EXPECT_FALSE(reviewRequestPending());
    advance(3);
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(ReviewPromptTest, ASecondCallWhilePendingSchedulesNothing)
{
    useBuild("42");
    activeScene();
    requestReviewIfNeeded();
    advance(1);
    requestReviewIfNeeded();
    EXPECT_EQ(consoleLines().size(), 4u);
    advance(1);
    EXPECT_EQ(requestCount(), 1u);
    advance(1);
    EXPECT_EQ(requestCount(), 1u);
}

TEST_F(ReviewPromptTest, BackgroundedWithinTheDelayDropsTheRequestAndStaysPending)
{
    useBuild("42");
    auto scene = activeScene();
    requestReviewIfNeeded();
    advance(1);
    scene->setActivationState(UISceneActivationState::background);
    advance(1);
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(defaults().objectForKey("lastReviewAppVersion"), std::nullopt);
    EXPECT_EQ(defaults().objectForKey("reviewCount"), std::nullopt);
    EXPECT_TRUE(reviewRequestPending());

    // Back in the foreground, later calls of this run schedule nothing.
    scene->setActivationState(UISceneActivationState::foregroundActive);
    requestReviewIfNeeded();
    advance(3);
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(ReviewPromptTest, WithoutABuildNumberItAsksEveryTimeAndRemovesTheStoredBuild)
{
    useBuild(std::nullopt);
    defaults().set("41", "lastReviewAppVersion");
    activeScene();
    requestReviewIfNeeded();
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "currentBuild: nil", "previousBuild: Optional(\"41\")" }));
    advance(2);
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(defaults().objectForKey("lastReviewAppVersion"), std::nullopt);
    requestReviewIfNeeded();
    EXPECT_EQ(consoleLines()[3], "previousBuild: nil");
    advance(2);
    EXPECT_EQ(requestCount(), 2u);
}

TEST_F(ReviewPromptTest, BuildNumbersArePrintedEscaped)
{
    useBuild("4\"2\\");
    activeScene();
    requestReviewIfNeeded();
    EXPECT_EQ(consoleLines()[0], "currentBuild: Optional(\"4\\\"2\\\\\")");
}

TEST_F(ReviewPromptTest, RequestNowAsksOnTheNextPassAndKeepsNoRecord)
{
    useBuild("42");
    activeScene();
    requestReviewNow();
    EXPECT_EQ(requestCount(), 0u);
    advance(0);
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_TRUE(consoleLines().empty());
    EXPECT_EQ(defaults().objectForKey("lastReviewAppVersion"), std::nullopt);
    EXPECT_FALSE(reviewRequestPending());

    // The delayed form in the same build still asks.
    requestReviewIfNeeded();
    advance(2);
    EXPECT_EQ(requestCount(), 2u);
}

TEST_F(ReviewPromptTest, NoForegroundActiveSceneMeansNoRequest)
{
    useBuild("42");
    auto& application = UIKit::UIApplication::shared();
    auto inactive = application.connectScene();
    inactive->setActivationState(UISceneActivationState::foregroundInactive);
    EXPECT_EQ(foregroundActiveWindowScene(application), nullptr);
    requestReviewNow();
    advance(0);
    EXPECT_EQ(requestCount(), 0u);

    // The first foreground-active scene is the one asked in.
    auto active = activeScene();
    auto second = activeScene();
    EXPECT_EQ(foregroundActiveWindowScene(application), active);
}

TEST_F(ReviewPromptTest, AnalyticsHasNoObservableEffect)
{
    Analytics::shared().logEvent("search", Foundation::Value::Dictionary { { "searchText", "cats" } });
    Analytics::shared().logEvent("");
    EXPECT_TRUE(consoleLines().empty());
    EXPECT_TRUE(m_console.systemLogLines().empty());
    EXPECT_EQ(&Analytics::shared(), &Analytics::shared());
}

} // namespace

// First-screen routing and the onboarding a user walks through, on the
// virtual clock with scripted remote values and the app's real resources:
// the videos decode for real (GStreamer), everything else follows the clock.
#include "App/SceneDelegate.h"
#include "AVFoundation/AVPlayer.h"
#include "AVFoundation/AVPlayerLayer.h"
#include "CoreMedia/CMTime.h"
#include "Foundation/NotificationCenter.h"
#include "Onboarding/OnboardingViewController.h"
#include "Onboarding/VideoBackgroundView.h"
#include "Services/Defaults.h"
#include "Services/RemoteConfigManager.h"
#include "SwiftUI/Animation.h"

#include "AppBackend/App.h"
#include "AVFoundation/VideoPipeline.h"
#include "Foundation/Bundle.h"
#include "QuartzCore/CALayer.h"
#include "StoreKit/SKStoreReviewController.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIControl.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScene.h"
#include "UIKit/UISceneSession.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

#include "QuillTest.h"
#include "ScriptedBackendProvider.h"

#include <fstream>
#include <unistd.h>

using namespace Quillscope;
using Foundation::Value;

namespace {

// The tab bar as routing sees it: a controller of that class name.
class TabBarViewController : public UIKit::UIViewController {
public:
    // Controller registered under the tab bar's class name; its view simply fills the main
    // screen's bounds.
    static std::shared_ptr<TabBarViewController> create() { return std::make_shared<TabBarViewController>(); }
    void loadView() override { setView(UIKit::UIView::create(UIKit::UIScreen::main().bounds())); }
};
// Registers the name TabBarViewController for this class, with no extra setup in the lambda.
const UIKit::ClassRegistration<TabBarViewController, UIKit::UIViewController> tabBarRegistration("TabBarViewController", [](auto&) { });

class OnboardingFlowTest : public QuillTesting::QuillTest {
protected:
    // A launch: remote values, then a scene that routes once they are fetched.
    void launch(Value::Dictionary remoteValues)
    {
        // Remote fetches are answered with the given values after 0.2 s of virtual time; the
        // closing advance(0.2) lets that answer arrive before the test inspects routing.
        auto provider = QuillTesting::ScriptedBackendProvider::make();
        provider->answerFetches(std::move(remoteValues), 0.2);
        AppBackend::App::configure(AppBackend::AppOptions { "quillscope", std::nullopt }, provider);
        RemoteConfigManager::start();
        // The scene manifest is read from the bundle's Info dictionary, and the class factory
        // turns its delegate name into a SceneDelegate, giving null for any other name.
        UIKit::UISceneManifest::shared().load(Value(Foundation::Bundle::main().infoDictionary()));
        UIKit::UIApplication::setClassFactory([](const std::string& name) -> std::shared_ptr<UIKit::UIResponder> {
            return name == "SceneDelegate" ? SceneDelegate::create() : nullptr;
        });
        // The scene is connected and then activated; the delegate is taken from the scene and cast
        // back to SceneDelegate.
        m_scene = UIKit::UIApplication::shared().connectScene();
        UIKit::UIApplication::shared().activate(m_scene);
        m_delegate = std::dynamic_pointer_cast<SceneDelegate>(m_scene->delegate());
        advance(0.2);
    }

    // Whatever the scene delegate's window currently shows; onboarding() is null unless that is an
    // OnboardingViewController.
    std::shared_ptr<UIKit::UIViewController> root() const { return m_delegate->window()->rootViewController(); }
    std::shared_ptr<OnboardingViewController> onboarding() const { return std::dynamic_pointer_cast<OnboardingViewController>(root()); }

    // Depth-first search checking each view's automation properties before its subviews; returns
    // the first view whose key equals value, or null.
    static std::shared_ptr<UIKit::UIView> find(const std::shared_ptr<UIKit::UIView>& view, const std::string& key, const Value& value)
    {
        Value::Dictionary properties;
        view->automationProperties(properties);
        if (auto it = properties.find(key); it != properties.end() && it->second == value)
            return view;
        for (auto& subview : view->subviews()) {
            if (auto found = find(subview, key, value))
                return found;
        }
        return nullptr;
    }
    // Searches the whole window from the scene delegate.
    std::shared_ptr<UIKit::UIView> find(const std::string& key, const Value& value) const { return find(m_delegate->window(), key, value); }
    bool tapContinue()
    {
        // The CONTINUE title only counts if it belongs to a control; a missing button or a refused
        // tap gives false.
        auto button = std::dynamic_pointer_cast<UIKit::UIControl>(find("title", Value("CONTINUE")));
        return button && button->tap();
    }

    std::shared_ptr<UIKit::UIScene> m_scene;
    std::shared_ptr<SceneDelegate> m_delegate;
};

TEST_F(OnboardingFlowTest, RoutingChoosesOnboardingOnlyWhenTheFlagIsOnAndOnboardingWasNotFinished)
{
    struct Case {
        Value::Dictionary remote;
        bool shown;
        bool onboarding;
    };
    // Each case lists remote values, the stored shown flag and the expected screen: only the flag
    // on (its default) with onboarding not yet shown gives onboarding, and the text "false" reads
    // as off.
    for (auto& c : std::vector<Case> {
             { {}, false, true },                                  // defaults: flag on
             { { { "onboarding_enabled", true } }, true, false },  // finished before
             { { { "onboarding_enabled", false } }, false, false },
             { { { "onboarding_enabled", "false" } }, false, false }, // text from the service reads as false
         }) {
        // Each launch runs in its own child process so the app, scene and defaults start fresh;
        // the child exits 0 only when the root matches and didStart() is true exactly when the tab
        // bar was chosen. fflush is needed because _exit skips flushing.
        EXPECT_EXIT(
            {
                Defaults::set(isOnboardingShown(), c.shown);
                launch(c.remote);
                bool routed = c.onboarding ? onboarding() != nullptr : std::dynamic_pointer_cast<TabBarViewController>(root()) != nullptr;
                std::fflush(nullptr);
                _exit(routed && m_delegate->didStart() == !c.onboarding ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST_F(OnboardingFlowTest, RoutingAgainReplacesADueOnboardingButNeverASecondTabBar)
{
    launch({});
    auto first = onboarding();
    // A fresh launch with default remote values must show onboarding.
    ASSERT_TRUE(first);
    // Routing while onboarding is still due builds a new onboarding controller and swaps it in
    // through a window transition.
    m_delegate->routeToFirstScreen();
    ASSERT_TRUE(onboarding());
    EXPECT_NE(onboarding(), first);
    EXPECT_TRUE(m_delegate->window()->runningTransition());

    // Once onboarding is marked shown, routing brings in the tab bar, and routing again keeps that
    // same controller.
    Defaults::set(isOnboardingShown(), true);
    m_delegate->routeToFirstScreen();
    auto tabBar = root();
    EXPECT_TRUE(std::dynamic_pointer_cast<TabBarViewController>(tabBar));
    m_delegate->routeToFirstScreen();
    EXPECT_EQ(root(), tabBar);
}

TEST_F(OnboardingFlowTest, FourContinueTapsWalkThePagesAskForAReviewOnceAndEndInTheTabBar)
{
    // Review requests are recorded process-wide, so earlier tests' requests are cleared first.
    StoreKit::SKStoreReviewController::clearRecordedRequests();
    launch({});
    ASSERT_TRUE(onboarding());
    auto model = onboarding()->viewModel();
    // Onboarding opens on p1 with its text, and the test waits until a view reports the
    // onboarding_1.mov path as its video.
    EXPECT_EQ(model->page.get(), OnboardingPage::p1);
    ASSERT_TRUE(find("text", Value("Chat and watch videos at\nthe same time")));
    ASSERT_TRUE(runUntil([&] { return find("video", Value(Foundation::Bundle::main().path("onboarding_1", "mov")->string())) != nullptr; }));
    advance(0.1);
    EXPECT_TRUE(StoreKit::SKStoreReviewController::recordedRequests().empty()) << "p1's first delivery asks for nothing";

    // Each tap changes the model's page at once; the cross-dissolve is expected after advance(0)
    // and to be over after a further 0.4 s.
    for (auto page : { OnboardingPage::p2, OnboardingPage::p3, OnboardingPage::p4 }) {
        ASSERT_TRUE(tapContinue());
        EXPECT_EQ(model->page.get(), page);
        advance(0);
        // The old page cross-fades into the new one: a transition the window draws.
        auto content = onboarding()->contentViewController()->view();
        auto fade = content->runningTransition();
        ASSERT_TRUE(fade) << page.title();
        EXPECT_EQ(UIKit::transitionKind(fade->options), UIKit::UIViewAnimationOptions::transitionCrossDissolve);
        EXPECT_EQ(fade->duration, SwiftUI::Animation::defaultAnimation().duration);
        advance(0.4);
        EXPECT_FALSE(content->runningTransition());
        EXPECT_TRUE(find("text", Value(page.title())));
        // After every page change only one AVPlayer is alive, and the view showing the new page's
        // video is found.
        EXPECT_EQ(AVFoundation::AVPlayer::liveCount(), 1) << "only the page shown has a player";
        auto video = find("video", Value(Foundation::Bundle::main().path(page.videoName(), "mov")->string()));
        EXPECT_TRUE(video) << page.videoName();
    }
    // Over p2 to p4 exactly one review request is recorded, and the shown flag is still false.
    EXPECT_EQ(StoreKit::SKStoreReviewController::recordedRequests().size(), 1u) << "asked once, when p2 arrived";
    EXPECT_FALSE(Defaults::get(isOnboardingShown()));

    // Continue on the last page ends onboarding: stored, then the tab bar cross-dissolves in.
    model.reset();
    // Continue on p4 stores the shown flag and puts the tab bar in with a window transition, while
    // didStart() stays false.
    ASSERT_TRUE(tapContinue());
    EXPECT_TRUE(Defaults::get(isOnboardingShown()));
    EXPECT_TRUE(std::dynamic_pointer_cast<TabBarViewController>(root()));
    EXPECT_TRUE(m_delegate->window()->runningTransition());
    EXPECT_FALSE(m_delegate->didStart());
    // Half a second later the transition is done and no player or decoding pipeline is left alive.
    advance(0.5);
    EXPECT_EQ(AVFoundation::AVPlayer::liveCount(), 0) << "no player outlives onboarding";
    EXPECT_EQ(AVFoundation::VideoPipeline::liveCount(), 0);
}

TEST_F(OnboardingFlowTest, WithTheReviewFlagOffNoReviewIsAskedAndContinueOnTheLastPageStaysThere)
{
    StoreKit::SKStoreReviewController::clearRecordedRequests();
    // With onboarding_review_prompt false, three taps reach p4 with no review request, and
    // nextPage() on p4 leaves the page as it is.
    launch({ { "onboarding_review_prompt", false } });
    auto model = onboarding()->viewModel();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(tapContinue());
    advance(1);
    EXPECT_TRUE(StoreKit::SKStoreReviewController::recordedRequests().empty());
    EXPECT_EQ(model->page.get(), OnboardingPage::p4);
    model->nextPage();
    EXPECT_EQ(model->page.get(), OnboardingPage::p4) << "nextPage on p4 changes nothing";
}

TEST_F(OnboardingFlowTest, InsideANavigationControllerTheScreenShowsItsNavigationBarWhenAboutToAppear)
{
    // Outside routing, the screen sits in a navigation controller whose bar starts hidden, and
    // showing the window is expected to unhide the bar.
    auto onboarding = OnboardingViewController::create();
    auto navigation = UIKit::UINavigationController::create(onboarding);
    navigation->setNavigationBarHidden(true, UIKit::Animated::No);
    auto window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    advance(0.5);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST_F(OnboardingFlowTest, ThePageKeepsItsTextsAboveTheButtonInAColumnAtMost500PointsWide)
{
    // A 1024 x 768 screen at scale 2 with 24 top and 20 bottom safe insets: the 500-point column
    // makes the button 500 - 32 = 468 wide and centred at x 512, with its bottom at 768 - 20 =
    // 748.
    UIKit::UIScreen::main().overrideMetrics({ 1024, 768 }, 2, UIKit::UIEdgeInsets { 24, 0, 20, 0 });
    launch({});
    auto window = m_delegate->window();
    window->layoutIfNeeded();
    auto frame = [&](const std::shared_ptr<UIKit::UIView>& view) { return view->convertRectTo(view->bounds(), window.get()); };
    auto button = find("title", Value("CONTINUE"));
    auto subtitle = find("text", Value(OnboardingPage::p1.subtitle()));
    auto video = find("video", Value(Foundation::Bundle::main().path("onboarding_1", "mov")->string()));
    ASSERT_TRUE(button && subtitle && video);
    EXPECT_EQ(frame(button).size, (CoreGraphics::CGSize { 500 - 32, 54 }));
    EXPECT_NEAR(frame(button).midX(), 512, 0.5);
    EXPECT_LT(frame(subtitle).maxY(), frame(button).minY());
    EXPECT_NEAR(frame(button).maxY(), 768 - 20, 0.5) << "the column's bottom is the safe area's";
    // The player layer is the video view's first sublayer, and it must cover the whole 1024 x 768
    // window.
    auto& playerLayer = video->layer()->sublayers().at(0);
    EXPECT_EQ(video->convertRectTo(playerLayer->frame(), window.get()), CoreGraphics::CGRect::make(0, 0, 1024, 768)) << "the video fills the whole screen";
}

// The page's video, as the page shows it: at its end it goes back to its start
// and plays on, end after end, for as long as the page is there.
TEST_F(OnboardingFlowTest, ThePagesVideoGoesBackToItsStartAtItsEndAndPlaysOn)
{
    launch({});
    auto path = Foundation::Bundle::main().path("onboarding_1", "mov")->string();
    std::shared_ptr<UIKit::UIView> video;
    // Waits for the p1 video view, then for its item to report a positive duration; a time that is
    // not numeric counts as -1.
    ASSERT_TRUE(runUntil([&] { return (video = find("video", Value(path))) != nullptr; }));
    auto playerLayer = std::dynamic_pointer_cast<AVFoundation::AVPlayerLayer>(video->layer()->sublayers().at(0));
    ASSERT_TRUE(playerLayer && playerLayer->player());
    auto player = playerLayer->player();
    auto item = player->currentItem();
    auto seconds = [](CoreMedia::CMTime time) { return time.isNumeric() ? CoreMedia::CMTimeGetSeconds(time) : -1.0; };
    ASSERT_TRUE(runUntil([&] { return seconds(item->duration()) > 0; }));
    const double duration = seconds(item->duration());

    // Heard after the page's own observer, which was there first.
    struct End {
        double time;
        float rate;
        std::uint64_t frames;
    };
    std::vector<End> ends;
    // Observes this item's end-of-play on the main queue, noting the position, rate and decoded
    // frame count at each end.
    auto token = Foundation::NotificationCenter::defaultCenter().addObserver(AVFoundation::AVPlayerItemDidPlayToEndTimeNotification, item,
        &Foundation::OperationQueue::main(),
        [&](const Foundation::Notification&) { ends.push_back({ seconds(item->currentTime()), player->rate(), item->frameCount() }); });
    ASSERT_TRUE(runUntil([&] { return ends.size() == 1; }));
    EXPECT_EQ(ends[0].rate, 1.f) << "playing on at the end";
    // Back at the start, and on from there.
    ASSERT_TRUE(runUntil([&] { return seconds(item->currentTime()) >= 0 && seconds(item->currentTime()) < duration / 2; }))
        << "still at " << seconds(item->currentTime()) << " s of " << duration;
    EXPECT_EQ(player->rate(), 1.f);
    // A second end, with more frames decoded than at the first, shows playback carried on through
    // a whole loop.
    ASSERT_TRUE(runUntil([&] { return ends.size() == 2; })) << "the video came to its end only once";
    EXPECT_GT(ends[1].frames, ends[0].frames) << "frames went on arriving between the two ends";
    EXPECT_EQ(ends[1].rate, 1.f);
    EXPECT_EQ(AVFoundation::AVPlayer::liveCount(), 1);
    // The observer captures locals by reference, so it is removed before they go out of scope.
    Foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(OnboardingFlowTest, AMissingOrDamagedVideoLeavesThePageWithoutItAndLogsTheFile)
{
    // Resources point at a temporary directory holding only a bogus onboarding_2.mov, so
    // onboarding_1 is missing and onboarding_2 cannot be decoded.
    QuillTesting::TemporaryDirectory resources;
    std::ofstream(resources.path() / "onboarding_2.mov") << "not a movie";
    setenv("QUILLSCOPE_RESOURCES", resources.path().c_str(), 1);
    SwiftUI::UIViewRepresentableContext context { SwiftUI::Environment {} };
    auto missing = VideoBackgroundView { "onboarding_1" }.makeUIView(context);
    auto damaged = VideoBackgroundView { "onboarding_2" }.makeUIView(context);
    ASSERT_TRUE(missing && damaged);
    // A missing file leaves the view without a player layer at once, a damaged one loses its layer
    // once decoding fails, and each writes one log line naming its file.
    EXPECT_TRUE(missing->layer()->sublayers().empty());
    ASSERT_TRUE(runUntil([&] { return damaged->layer()->sublayers().empty(); }));
    EXPECT_EQ(AVFoundation::AVPlayer::liveCount(), 0);
    auto log = m_console.systemLogLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("onboarding_1.mov"), std::string::npos);
    EXPECT_NE(log[1].find((resources.path() / "onboarding_2.mov").string()), std::string::npos);
    // A name already ending in .mov gets .mov appended again, so it resolves to no file.
    EXPECT_TRUE(VideoBackgroundView { "onboarding_2.mov" }.makeUIView(context)->layer()->sublayers().empty()) << "the type is always added";
}

} // namespace

namespace {

TEST_F(OnboardingFlowTest, AnOnboardingThatIsReplacedIsReleasedWithItsViews)
{
    launch({});
    // Weak pointers let the test see the controller, model and content view released without
    // keeping them alive.
    std::weak_ptr<OnboardingViewController> first = onboarding();
    std::weak_ptr<OnboardingViewModel> model = onboarding()->viewModel();
    std::weak_ptr<UIKit::UIView> content = onboarding()->contentViewController()->view();
    // The page is changed inside withAnimation, so the replaced onboarding has gone through an
    // animated page change before routing.
    SwiftUI::withAnimation([&] { first.lock()->viewModel()->nextPage(); });
    advance(0.4);
    // Routing again replaces the onboarding; a second later the old controller, model and content
    // view are gone, and only the new page's player remains.
    m_delegate->routeToFirstScreen();
    advance(1);
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(model.expired());
    EXPECT_TRUE(content.expired());
    EXPECT_EQ(AVFoundation::AVPlayer::liveCount(), 1);
}

} // namespace

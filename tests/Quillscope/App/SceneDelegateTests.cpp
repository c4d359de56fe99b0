// Scene connection, the splash, routing once, the root swap and current(),
// on the virtual clock with the app's own Info.plist.
#include "App/SceneDelegate.h"
#include "App/SplashView.h"
#include "Services/RemoteConfigManager.h"

#include "AppBackend/App.h"
#include "Foundation/Bundle.h"
#include "SwiftUI/UIHostingController.h"
#include "UIKit/HostAutomationDump.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIViewRendering.h"
#include "UIKit/UIScene.h"
#include "UIKit/UISceneSession.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include "QuillTest.h"

using namespace Quillscope;
using Foundation::Value;

namespace {

// Counts the routings instead of routing.
class CountingSceneDelegate : public SceneDelegate {
public:
    // Built through a shared_ptr so the class factory can hand it to the scene as a responder.
    static std::shared_ptr<CountingSceneDelegate> create() { return std::shared_ptr<CountingSceneDelegate>(new CountingSceneDelegate); }
    int routes = 0;
    // Counts each routing instead of building the first screen, so tests can see how many times
    // routing was set off.
    void routeToFirstScreen() override { ++routes; }
};

// A scene delegate of another class, used to show that current() gives null for anything that is
// not a SceneDelegate.
class OtherSceneDelegate : public UIKit::UIResponder, public UIKit::UISceneDelegate { };

class SceneDelegateTest : public QuillTesting::QuillTest {
protected:
    SceneDelegateTest()
    {
        AppBackend::App::configure();
        // The manifest is loaded from the bundle's Info.plist so connectScene finds a default
        // configuration naming "SceneDelegate".
        UIKit::UISceneManifest::shared().load(Value(Foundation::Bundle::main().infoDictionary()));
        // The factory builds delegates only for the name "SceneDelegate" and keeps every one it
        // builds, so a test can reach the delegate of each connection.
        UIKit::UIApplication::setClassFactory([this](const std::string& name) -> std::shared_ptr<UIKit::UIResponder> {
            if (name != "SceneDelegate")
                return nullptr;
            auto delegate = CountingSceneDelegate::create();
            m_delegates.push_back(delegate);
            return delegate;
        });
    }

    // Keeps each scene alive in m_scenes and returns the delegate the factory built last, which is
    // this connection's delegate.
    std::shared_ptr<CountingSceneDelegate> connect()
    {
        m_scenes.push_back(UIKit::UIApplication::shared().connectScene());
        return m_delegates.back();
    }

    // Posts the configuration manager's fetch-and-activate notice, the signal that moves a scene
    // past the splash.
    static void postDidFetchAndActivate() { RemoteConfigManager::shared()->postDidFetchAndActivate(); }

    std::vector<std::shared_ptr<CountingSceneDelegate>> m_delegates;
    std::vector<std::shared_ptr<UIKit::UIScene>> m_scenes;
};

// Depth-first search of an automation dump node: it returns the first node whose "class" matches,
// visiting "subviews" in order, or null; each child is dereferenced as a dictionary.
const Value::Dictionary* findNode(const Value::Dictionary& node, const std::string& className)
{
    if (auto it = node.find("class"); it != node.end() && it->second == Value(className))
        return &node;
    if (auto it = node.find("subviews"); it != node.end()) {
        for (auto& child : *it->second.asArray()) {
            if (auto* found = findNode(*child.asDictionary(), className))
                return found;
        }
    }
    return nullptr;
}

TEST_F(SceneDelegateTest, ConnectionShowsTheSplashInAKeyWindowOfTheScreensSize)
{
    auto delegate = connect();
    auto window = delegate->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->frame(), UIKit::UIScreen::main().bounds());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->windowScene(), m_scenes.back());
    // The root is a hosting controller for the splash view, already appeared, and no routing has
    // happened yet.
    EXPECT_TRUE(std::dynamic_pointer_cast<SwiftUI::UIHostingController<SplashView>>(window->rootViewController()));
    EXPECT_EQ(window->rootViewController()->appearanceState(), UIKit::AppearanceState::Appeared);
    EXPECT_EQ(delegate->routes, 0);
    EXPECT_FALSE(delegate->didStart());

    // White over the whole window, ignoring the safe area; a black circular
    // spinner at twice its size in the middle of the safe area.
    advance(0);
    auto dump = UIKit::automationDumpOfKeyWindow();
    auto& tree = *dump["window"].asDictionary();
    auto* color = findNode(tree, "ColorView");
    auto* spinner = findNode(tree, "CircularProgressView");
    ASSERT_TRUE(color && spinner);
    EXPECT_EQ(color->at("backgroundColor"), Value("#FFFFFFFF"));
    EXPECT_EQ(color->at("ignoresSafeArea"), Value(true));
    EXPECT_EQ(spinner->at("tint"), Value("#000000FF"));
    EXPECT_EQ(spinner->at("scaleEffect"), (Value(Value::Array { 2.0, 2.0 })));
    EXPECT_EQ(spinner->at("indeterminate"), Value(true));

    auto hosting = window->rootViewController()->view();
    // Reaches the views by position: the hosting view's first subview is the stack, holding the
    // colour view first and the spinner second.
    auto stack = hosting->subviews().at(0);
    auto colorView = stack->subviews().at(0);
    auto spinnerView = stack->subviews().at(1);
    EXPECT_EQ(colorView->convertRectTo(colorView->bounds(), window.get()), window->bounds());
    // The safe rect is the window bounds shrunk by the safe-area insets, and the spinner's centre
    // must match its centre.
    auto safe = UIKit::UIEdgeInsetsInsetRect(window->bounds(), window->safeAreaInsets());
    auto spinnerFrame = spinnerView->convertRectTo(spinnerView->bounds(), window.get());
    EXPECT_DOUBLE_EQ(spinnerFrame.midX(), safe.midX());
    EXPECT_DOUBLE_EQ(spinnerFrame.midY(), safe.midY());
}

TEST_F(SceneDelegateTest, TheSplashSpinnerIsDrawnAtTwiceItsSizeAndTurns)
{
    auto delegate = connect();
    auto window = delegate->window();
    ASSERT_TRUE(window);
    advance(0);
    auto picture = [&] {
        // Renders the whole window into a bitmap the size of its bounds, so the actual drawn
        // pixels can be checked.
        return UIKit::UIGraphicsImageRenderer::create(window->bounds().size)->image([&](UIKit::UIGraphicsImageRendererContext& context) {
            UIKit::renderInContext(*window, context.cgContext());
        })->cgImage();
    };
    // The box around the ink (any pixel not white), in points.
    auto inkBox = [&](const CoreGraphics::CGImage& image) {
        // Pixel coordinates are divided by the screen scale to get points; at scale 2, ink
        // spanning pixels 100 to 179 gives a width of 80 / 2 = 40 points.
        double scale = UIKit::UIScreen::main().scale();
        long minX = LONG_MAX, minY = LONG_MAX, maxX = -1, maxY = -1;
        for (std::size_t y = 0; y < image.height(); ++y)
            for (std::size_t x = 0; x < image.width(); ++x)
                if (auto p = image.pixelAt(x, y); p.r < 235 && p.g < 235 && p.b < 235) {
                    minX = std::min(minX, long(x)), maxX = std::max(maxX, long(x));
                    minY = std::min(minY, long(y)), maxY = std::max(maxY, long(y));
                }
        // The size is max minus min plus one because both end pixels are inked.
        return UIKit::CGRect::make(minX / scale, minY / scale, (maxX - minX + 1) / scale, (maxY - minY + 1) / scale);
    };
    auto first = picture();
    auto ink = inkBox(*first);
    auto safe = UIKit::UIEdgeInsetsInsetRect(window->bounds(), window->safeAreaInsets());
    EXPECT_NEAR(ink.midX(), safe.midX(), 1.5);
    EXPECT_NEAR(ink.midY(), safe.midY(), 1.5);
    EXPECT_GT(ink.width(), 30); // twice the natural 20 points, less the spokes' round ends
    // The upper limit allows a little over twice 20 points, and the lower limit allows for the
    // rounded spoke ends.
    EXPECT_LT(ink.width(), 41);

    // An eighth of a turn later another spoke leads.
    advance(0.125);
    auto later = picture();
    // The raw bytes of the two renderings are compared, so any moved pixel shows that the spinner
    // has turned.
    EXPECT_NE(std::vector<std::uint8_t>(first->data(), first->data() + first->bytesPerRow() * first->height()),
        std::vector<std::uint8_t>(later->data(), later->data() + later->bytesPerRow() * later->height()));
}

TEST_F(SceneDelegateTest, ANotificationAfterConnectionRoutesOnce)
{
    auto delegate = connect();
    // 1.4 seconds of clock alone do not route; only the notification does.
    advance(1.4);
    EXPECT_EQ(delegate->routes, 0); // the splash stays until configuration is ready
    postDidFetchAndActivate();
    // The notification routes at once, with no clock turn.
    EXPECT_EQ(delegate->routes, 1);
    postDidFetchAndActivate(); // the manager posts only once
    advance(5);
    EXPECT_EQ(delegate->routes, 1);
}

TEST_F(SceneDelegateTest, AFetchBeforeConnectionRoutesAtOnceDuringConnection)
{
    // The notice is posted before any scene exists, so the routing must happen inside connect
    // itself.
    postDidFetchAndActivate();
    auto delegate = connect();
    EXPECT_EQ(delegate->routes, 1); // during willConnectTo, before the loop turns
    advance(5);
    EXPECT_EQ(delegate->routes, 1);
}

TEST_F(SceneDelegateTest, EachOfTwoScenesMakesItsOwnWindowAndRoutesOnce)
{
    auto first = connect();
    auto second = connect();
    ASSERT_TRUE(first->window() && second->window());
    EXPECT_NE(first->window(), second->window());
    // The window made last is key.
    EXPECT_TRUE(second->window()->isKeyWindow());
    // One notice routes every connected scene, once each.
    postDidFetchAndActivate();
    EXPECT_EQ(first->routes, 1);
    EXPECT_EQ(second->routes, 1);
    // current() answers the first scene's delegate even though the second window is key.
    EXPECT_EQ(SceneDelegate::current(), first);
}

TEST_F(SceneDelegateTest, TheRootSwapInstallsAtOnceAndCrossDissolvesForThreeTenths)
{
    auto delegate = connect();
    auto window = delegate->window();
    auto first = UIKit::UIViewController::create();
    auto second = UIKit::UIViewController::create();

    // Another window took key status meanwhile: the swap makes ours key again.
    auto other = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    // Another window takes key status before the swap.
    other->makeKeyAndVisible();

    // The swap installs the new root at once, makes our window key again and gives the controller
    // the appeared state before the cross-dissolve runs.
    delegate->setRootViewController(first);
    EXPECT_EQ(window->rootViewController(), first);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(first->appearanceState(), UIKit::AppearanceState::Appeared); // in place before the transition
    auto transition = window->runningTransition();
    ASSERT_TRUE(transition);
    EXPECT_EQ(UIKit::transitionKind(transition->options), UIKit::UIViewAnimationOptions::transitionCrossDissolve);
    EXPECT_EQ(transition->duration, SceneDelegate::rootTransitionDuration);

    // A second swap right after: its own root and its own cross-dissolve.
    advance(0.1);
    delegate->setRootViewController(second);
    EXPECT_EQ(window->rootViewController(), second);
    EXPECT_EQ(first->appearanceState(), UIKit::AppearanceState::Disappeared);
    ASSERT_TRUE(window->runningTransition());
    EXPECT_GT(window->runningTransition()->serial, transition->serial);
    EXPECT_NEAR((window->runningTransition()->startedAt - transition->startedAt).count(), 0.1, 1e-9);
    // The second transition runs 0.3 seconds from its own start: it is still running at 0.299 and
    // over at 0.301, leaving only the second view in the window.
    advance(0.299);
    EXPECT_TRUE(window->runningTransition());
    advance(0.002);
    EXPECT_FALSE(window->runningTransition());
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIKit::UIView>> { second->view() }));
}

TEST_F(SceneDelegateTest, WithoutAWindowTheSwapDoesNothing)
{
    // A delegate made directly and never connected has no window, so the swap neither loads the
    // controller's view nor makes a key window.
    auto delegate = SceneDelegate::create();
    auto controller = UIKit::UIViewController::create();
    delegate->setRootViewController(controller);
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_EQ(UIKit::UIWindow::keyWindow(), nullptr);
}

TEST_F(SceneDelegateTest, ASceneThatIsNoWindowSceneGetsNoWindowAndNoRouting)
{
    class PlainScene : public UIKit::UIScene {
    public:
        // A scene built with a null argument, so it is not a window scene.
        PlainScene() : UIScene(nullptr) { }
    };
    // Posting first means a connection with a window would route at once; the zero count shows
    // that routing needs a window.
    postDidFetchAndActivate();
    auto delegate = CountingSceneDelegate::create();
    auto scene = std::make_shared<PlainScene>();
    delegate->willConnectTo(scene, UIKit::UISceneSession::create(UIKit::UISceneSessionRole::windowApplication), {});
    EXPECT_EQ(delegate->window(), nullptr);
    EXPECT_EQ(delegate->routes, 0);
}

TEST_F(SceneDelegateTest, CurrentIsTheFirstScenesDelegateWhenItIsASceneDelegate)
{
    EXPECT_EQ(SceneDelegate::current(), nullptr); // no scene connected

    // From here the factory answers every class name with the other delegate class.
    UIKit::UIApplication::setClassFactory([](const std::string&) { return std::make_shared<OtherSceneDelegate>(); });
    auto scene = UIKit::UIApplication::shared().connectScene();
    ASSERT_TRUE(scene->delegate());
    EXPECT_EQ(SceneDelegate::current(), nullptr); // a delegate of another class
}

TEST_F(SceneDelegateTest, TheManifestNamesSceneDelegateForTheDefaultConfiguration)
{
    auto delegate = connect();
    // The session's configuration takes its delegate class from the manifest, and the scene keeps
    // the delegate the factory built.
    EXPECT_EQ(m_scenes.back()->session()->configuration().delegateClass, "SceneDelegate");
    EXPECT_EQ(m_scenes.back()->delegate(), delegate);
}

} // namespace

/*
 * Drives UIApplication through launch, scene connection, activation and session discard, recording
 * each app and scene delegate callback in one shared journal to check their order. The fixture
 * registers a manifest entry naming RecordingSceneDelegate and a class factory that builds it from
 * that name. The factory hands the new scene delegate the app delegate's journal, so both
 * delegates append to the same list. The last test loads the manifest from an info dictionary
 * instead.
 */
#include "UIKit/UIApplication.h"
#include "UIKit/UISceneSession.h"
#include "UIKit/UIWindow.h"
#include "QuillTest.h"

using namespace UIKit;

namespace {

using Journal = std::vector<std::string>;

class RecordingSceneDelegate : public UIResponder, public UIWindowSceneDelegate {
public:
    static std::shared_ptr<RecordingSceneDelegate> create(std::shared_ptr<Journal> journal)
    {
        // The journal is shared with the app delegate, so scene callbacks interleave with app
        // callbacks in one order.
        auto delegate = std::shared_ptr<RecordingSceneDelegate>(new RecordingSceneDelegate);
        delegate->journal = std::move(journal);
        return delegate;
    }
    std::shared_ptr<Journal> journal;
    std::shared_ptr<UIWindow> m_window;

    std::shared_ptr<UIWindow> window() const override { return m_window; }
    void setWindow(std::shared_ptr<UIWindow> window) override { m_window = std::move(window); }
    void willConnectTo(const std::shared_ptr<UIScene>& scene, const std::shared_ptr<UISceneSession>& session, const UISceneConnectionOptions&) override
    {
        // Records the scene's activation state at connection time and the configuration name, or
        // "-" when it has none.
        journal->push_back("willConnectTo " + rawValue(scene->activationState()) + " " + session->configuration().name.value_or("-"));
    }
    void sceneWillEnterForeground(const std::shared_ptr<UIScene>&) override { journal->push_back("willEnterForeground"); }
    void sceneDidBecomeActive(const std::shared_ptr<UIScene>&) override { journal->push_back("didBecomeActive"); }
    void sceneWillResignActive(const std::shared_ptr<UIScene>&) override { journal->push_back("willResignActive"); }
    void sceneDidEnterBackground(const std::shared_ptr<UIScene>&) override { journal->push_back("didEnterBackground"); }
    void sceneDidDisconnect(const std::shared_ptr<UIScene>&) override { journal->push_back("didDisconnect"); }
};

class RecordingAppDelegate : public UIResponder, public UIApplicationDelegate {
public:
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    bool didFinishLaunchingWithOptions(UIApplication&, const LaunchOptions&) override
    {
        journal->push_back("didFinishLaunching");
        return true;
    }
    UISceneConfiguration configurationForConnecting(UIApplication&, const std::shared_ptr<UISceneSession>& session,
        const UISceneConnectionOptions&) override
    {
        journal->push_back("configurationForConnecting");
        // Returning the name the fixture registered lets the session pick up the manifest's
        // delegate class for this role.
        return { "Default Configuration", session->role(), std::nullopt };
    }
    void didDiscardSceneSessions(UIApplication&, const std::vector<std::shared_ptr<UISceneSession>>& sessions) override
    {
        journal->push_back("didDiscard " + std::to_string(sessions.size()));
    }
};

class UIApplicationTest : public QuillTesting::QuillTest {
protected:
    UIApplicationTest()
    {
        UISceneManifest::shared().add(UISceneSessionRole::windowApplication, "Default Configuration", "RecordingSceneDelegate");
        delegate = std::make_shared<RecordingAppDelegate>();
        UIApplication::shared().setDelegate(delegate);
        // The journal shared_ptr is captured by value, so scene delegates built later still append
        // to it. Unknown names yield nullptr.
        UIApplication::setClassFactory([journal = delegate->journal](const std::string& name) -> std::shared_ptr<UIResponder> {
            if (name == "RecordingSceneDelegate")
                return RecordingSceneDelegate::create(journal);
            return nullptr;
        });
    }
    std::shared_ptr<RecordingAppDelegate> delegate;
};

TEST_F(UIApplicationTest, LaunchConnectsTheManifestsSceneDelegateThenActivatesStepByStep)
{
    auto& app = UIApplication::shared();
    EXPECT_TRUE(app.finishLaunching());
    auto scene = app.connectScene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->session()->configuration().delegateClass, "RecordingSceneDelegate");
    EXPECT_EQ(app.connectedScenes(), (std::vector<std::shared_ptr<UIScene>> { scene }));
    EXPECT_EQ(app.openSessions().size(), 1u);
    EXPECT_EQ(scene->session()->scene(), scene);
    // A connected scene that has not been activated leaves the app in the background.
    EXPECT_EQ(app.applicationState(), UIApplicationState::background);

    app.activate(scene);
    EXPECT_EQ(scene->activationState(), UISceneActivationState::foregroundActive);
    EXPECT_EQ(app.applicationState(), UIApplicationState::active);
    // Activation goes step by step: the scene connects while unattached, enters the foreground,
    // then becomes active.
    EXPECT_EQ(*delegate->journal, (Journal { "didFinishLaunching", "configurationForConnecting",
                                       "willConnectTo unattached Default Configuration", "willEnterForeground", "didBecomeActive" }));

    delegate->journal->clear();
    app.discardSessions(app.openSessions());
    // Discarding an active session walks the scene back through resign, background and disconnect
    // before the app delegate hears how many sessions were discarded.
    EXPECT_EQ(*delegate->journal, (Journal { "willResignActive", "didEnterBackground", "didDisconnect", "didDiscard 1" }));
    EXPECT_TRUE(app.connectedScenes().empty());
    EXPECT_EQ(scene->activationState(), UISceneActivationState::unattached);
}

TEST_F(UIApplicationTest, AnUnknownDelegateClassLeavesTheSceneWithoutDelegate)
{
    // Within this test, this later entry for the same role and name is the one connectScene uses.
    UISceneManifest::shared().add(UISceneSessionRole::windowApplication, "Default Configuration", "NoSuchDelegate");
    auto scene = UIApplication::shared().connectScene();
    EXPECT_EQ(scene->delegate(), nullptr);
    // The unknown class is logged once to the system log, and the scene still connects with no
    // delegate.
    auto log = m_console.systemLogLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("could not load class with name \"NoSuchDelegate\""), std::string::npos);
}

TEST_F(UIApplicationTest, TheManifestIsReadFromTheInfoDictionary)
{
    // clear() removes the fixture's entry so only the loaded dictionary applies.
    UISceneManifest::shared().clear();
    Foundation::Value info = Foundation::Value::Dictionary {
        { "UIApplicationSceneManifest", Foundation::Value::Dictionary {
            { "UIApplicationSupportsMultipleScenes", false },
            { "UISceneConfigurations", Foundation::Value::Dictionary {
                { "UIWindowSceneSessionRoleApplication", Foundation::Value::Array {
                    Foundation::Value::Dictionary { { "UISceneConfigurationName", "Default Configuration" }, { "UISceneDelegateClassName", "SceneDelegate" } },
                    Foundation::Value::Dictionary { { "UISceneDelegateClassName", "Nameless" } },
                } },
                { "SomeUnknownRole", Foundation::Value::Array {} },
            } },
        } },
    };
    UISceneManifest::shared().load(info);
    // Lookup needs both name and role. The nameless entry and the unknown role match nothing, so
    // other names and roles give no delegate class.
    EXPECT_EQ(UISceneConfiguration::make("Default Configuration", UISceneSessionRole::windowApplication).delegateClass, "SceneDelegate");
    EXPECT_EQ(UISceneConfiguration::make("Other", UISceneSessionRole::windowApplication).delegateClass, std::nullopt);
    EXPECT_EQ(UISceneConfiguration::make("Default Configuration", UISceneSessionRole::windowExternalDisplay).delegateClass, std::nullopt);
}

} // namespace

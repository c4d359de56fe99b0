/*
 * Holds the process-wide application object and runs the steps a host drives: finishLaunching,
 * connectScene, activate, then disconnectScene, discardSessions and terminate. Each step calls the
 * delegate when one is set and posts the matching notification on the default NotificationCenter.
 * Open sessions and connected scenes are kept in separate lists: disconnecting a scene removes
 * only the scene, while discarding a session first disconnects its scene and then drops the
 * session. Scene delegates are made by class name through the installed class factory; with no
 * factory, no scene gets a delegate.
 */
#include "UIKit/UIApplication.h"

#include "UIKit/OpenURLPort.h"

#include "Foundation/Console.h"
#include "Foundation/NotificationCenter.h"
#include "UIKit/MainThread.h"
#include "UIKit/UISceneSession.h"
#include "UIKit/UIWindow.h"

#include <algorithm>

namespace UIKit {

namespace {

// The function-local static is created on first use, whatever order other statics are initialised
// in.
std::shared_ptr<UIApplication>& sharedSlot()
{
    static std::shared_ptr<UIApplication> application;
    return application;
}

UIApplication::ClassFactory& classFactorySlot()
{
    static UIApplication::ClassFactory factory;
    return factory;
}

} // namespace

UISceneConfiguration UIApplicationDelegate::configurationForConnecting(UIApplication&,
    const std::shared_ptr<UISceneSession>& session, const UISceneConnectionOptions&)
{
    return UISceneConfiguration::make("Default Configuration", session->role());
}

std::shared_ptr<UIApplication> UIApplication::create()
{
    requireMainThread("UIApplication.init");
    return std::shared_ptr<UIApplication>(new UIApplication);
}

UIApplication::UIApplication() = default;
UIApplication::~UIApplication() = default;

UIApplication& UIApplication::shared()
{
    return *sharedPointer();
}

std::shared_ptr<UIApplication> UIApplication::sharedPointer()
{
    auto& slot = sharedSlot();
    // Created lazily on first use. create() checks for the main thread, so a first call from
    // another thread fails that check.
    if (!slot)
        slot = create();
    return slot;
}

void UIApplication::setShared(std::shared_ptr<UIApplication> application)
{
    requireMainThread("UIApplication.shared");
    sharedSlot() = std::move(application);
}

void UIApplication::setClassFactory(ClassFactory factory)
{
    classFactorySlot() = std::move(factory);
}

// With no factory installed every name yields null, which connectScene treats as an unknown class.
std::shared_ptr<UIResponder> UIApplication::instantiate(const std::string& className)
{
    auto& factory = classFactorySlot();
    return factory ? factory(className) : nullptr;
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const
{
    return UIWindow::keyWindow();
}

// Scenes are checked in connection order and the first foreground-active one returns at once. One
// inactive and one background scene give inactive; no connected scenes give background.
UIApplicationState UIApplication::applicationState() const
{
    bool inForeground = false;
    for (auto& scene : m_connectedScenes) {
        if (scene->activationState() == UISceneActivationState::foregroundActive)
            return UIApplicationState::active;
        if (scene->activationState() == UISceneActivationState::foregroundInactive)
            inForeground = true;
    }
    return inForeground ? UIApplicationState::inactive : UIApplicationState::background;
}

bool UIApplication::finishLaunching(const LaunchOptions& options)
{
    requireMainThread("UIApplication.finishLaunching");
    // The flag is set before the delegate runs, so isLaunched() is already true inside
    // didFinishLaunchingWithOptions. The notification is posted whatever the delegate returns.
    m_launched = true;
    auto delegate = m_delegate;
    bool result = delegate ? delegate->didFinishLaunchingWithOptions(*this, options) : true;
    Foundation::NotificationCenter::defaultCenter().post("UIApplicationDidFinishLaunchingNotification");
    return result;
}

std::shared_ptr<UIScene> UIApplication::connectScene(UISceneSessionRole role, const UISceneConnectionOptions& options)
{
    requireMainThread("UIApplication.connectScene");
    // Keeps this application alive through the delegate callbacks below, even if one of them
    // replaces the shared object. It needs the object to be owned by a shared_ptr, which create()
    // ensures.
    auto keep = shared_from_this();
    auto session = UISceneSession::create(role);
    auto delegate = m_delegate;
    auto configuration = delegate ? delegate->configurationForConnecting(*this, session, options)
                                  : UISceneConfiguration::make("Default Configuration", role);
    // A configuration made by hand names no class; the manifest entry of its name does.
    if (!configuration.delegateClass && configuration.name)
        configuration.delegateClass = UISceneManifest::shared().delegateClass(role, *configuration.name);
    session->setConfiguration(configuration);

    // Session and scene are recorded before the scene delegate's willConnectTo runs, so both
    // already appear in openSessions() and connectedScenes() during that callback.
    auto scene = UIWindowScene::create(session);
    m_openSessions.push_back(session);
    m_connectedScenes.push_back(scene);

    std::shared_ptr<UISceneDelegate> sceneDelegate;
    if (configuration.delegateClass) {
        auto object = instantiate(*configuration.delegateClass);
        sceneDelegate = std::dynamic_pointer_cast<UISceneDelegate>(object);
        // This also covers a class that exists but is not a UISceneDelegate; the scene then keeps
        // a null delegate.
        if (!sceneDelegate) {
            Foundation::systemLog("Info.plist configuration \"" + configuration.name.value_or("(no name)") + "\" for "
                + rawValue(role) + " contained UISceneDelegateClassName key, but could not load class with name \""
                + *configuration.delegateClass + "\".");
        }
    }
    scene->setDelegate(sceneDelegate);
    Foundation::NotificationCenter::defaultCenter().postWithObject("UISceneWillConnectNotification", scene);
    if (sceneDelegate)
        sceneDelegate->willConnectTo(scene, session, options);
    return scene;
}

// Sets foreground active directly; a null scene is ignored.
void UIApplication::activate(const std::shared_ptr<UIScene>& scene)
{
    requireMainThread("UIApplication.activate");
    if (scene)
        scene->setActivationState(UISceneActivationState::foregroundActive);
}

void UIApplication::disconnectScene(const std::shared_ptr<UIScene>& scene)
{
    requireMainThread("UIApplication.disconnectScene");
    // A scene that is not connected, including one already disconnected, is left untouched.
    auto it = std::find(m_connectedScenes.begin(), m_connectedScenes.end(), scene);
    if (it == m_connectedScenes.end())
        return;
    // The scene goes to background before its delegate hears sceneDidDisconnect and becomes
    // unattached only after the notification.
    scene->setActivationState(UISceneActivationState::background);
    m_connectedScenes.erase(it);
    if (auto delegate = scene->delegate())
        delegate->sceneDidDisconnect(scene);
    Foundation::NotificationCenter::defaultCenter().postWithObject("UISceneDidDisconnectNotification", scene);
    scene->setActivationState(UISceneActivationState::unattached);
}

// Sessions that are not open are skipped and not reported. The delegate is called once, with only
// the sessions actually removed, and not at all if none were.
void UIApplication::discardSessions(const std::vector<std::shared_ptr<UISceneSession>>& sessions)
{
    requireMainThread("UIApplication.discardSessions");
    std::vector<std::shared_ptr<UISceneSession>> discarded;
    for (auto& session : sessions) {
        if (auto scene = session->scene())
            disconnectScene(scene);
        auto it = std::find(m_openSessions.begin(), m_openSessions.end(), session);
        if (it != m_openSessions.end()) {
            m_openSessions.erase(it);
            discarded.push_back(session);
        }
    }
    if (discarded.empty())
        return;
    if (auto delegate = m_delegate)
        delegate->didDiscardSceneSessions(*this, discarded);
}

void UIApplication::terminate()
{
    requireMainThread("UIApplication.terminate");
    if (auto delegate = m_delegate)
        delegate->applicationWillTerminate(*this);
    Foundation::NotificationCenter::defaultCenter().post("UIApplicationWillTerminateNotification");
}

// The delegate is the next responder only when it also derives from UIResponder; otherwise the
// chain ends here with null.
std::shared_ptr<UIResponder> UIApplication::nextResponder() const
{
    return std::dynamic_pointer_cast<UIResponder>(m_delegate);
}

bool UIApplication::canOpenURL(const Foundation::URL& url) const
{
    requireMainThread("UIApplication.canOpenURL");
    return OpenURLPort::current().canOpen(url);
}

void UIApplication::open(const Foundation::URL& url, std::function<void(bool success)> completion)
{
    requireMainThread("UIApplication.open");
    OpenURLPort::current().open(url, std::move(completion));
}

} // namespace UIKit

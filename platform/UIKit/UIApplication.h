// UIApplication: the process's application object: its delegate, its scenes
// and sessions, and the steps of launch that a host drives.
//
// Main thread only. There is one per process, UIApplication::shared(): made by
// UIApplicationMain (UIApplicationMain.h) with the principal class, or a plain
// one on first use (unit tests). It owns its delegate, its open sessions and
// its connected scenes.
//
// A host launches the app in this order: finishLaunching() (the delegate's
// didFinishLaunchingWithOptions), then connectScene() for each window it
// shows (the delegate's configurationForConnecting, the scene delegate made
// by class name from the configuration, its willConnectTo), then
// activate() (foreground inactive, then foreground active). It does not show
// anything itself: what a window looks like is the host's business.
#pragma once

#include "Foundation/URL.h"
#include "UIKit/UIApplicationDelegate.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIScene.h"
#include "UIKit/UISceneConfiguration.h"
#include "UIKit/UISceneDelegate.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UIKit {

class UIWindow;

enum class UIApplicationState { active, inactive, background };

class UIApplication : public UIResponder {
public:
    static UIApplication& shared();
    static std::shared_ptr<UIApplication> sharedPointer();
    // Installs the application object (UIApplicationMain does, once, before launch).
    static void setShared(std::shared_ptr<UIApplication>);
    static std::shared_ptr<UIApplication> create();
    ~UIApplication() override;

    std::shared_ptr<UIApplicationDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { m_delegate = std::move(delegate); }

    // Connected scenes in the order they connected (the platform gives an
    // unordered set; callers must not rely on any order).
    std::vector<std::shared_ptr<UIScene>> connectedScenes() const { return m_connectedScenes; }
    std::vector<std::shared_ptr<UISceneSession>> openSessions() const { return m_openSessions; }
    std::shared_ptr<UIWindow> keyWindow() const;
    // active when a scene is foreground active, inactive when one is in the
    // foreground, background otherwise.
    UIApplicationState applicationState() const;

    // Launch steps, for hosts (and tests that play a host).
    bool finishLaunching(const LaunchOptions& options = {});
    bool isLaunched() const { return m_launched; }
    // Connects a new scene of the role. The scene delegate is made from the
    // configuration's delegate class through the class registry; an unknown
    // class leaves the scene without a delegate and logs why.
    std::shared_ptr<UIScene> connectScene(UISceneSessionRole role = UISceneSessionRole::windowApplication,
        const UISceneConnectionOptions& options = {});
    void activate(const std::shared_ptr<UIScene>&);
    // Disconnects the scene (its delegate hears sceneDidDisconnect); its session stays open.
    void disconnectScene(const std::shared_ptr<UIScene>&);
    // Discards closed sessions (the delegate hears didDiscardSceneSessions).
    void discardSessions(const std::vector<std::shared_ptr<UISceneSession>>&);
    // Tells the delegate that the app will end (hosts call it before leaving the loop).
    void terminate();

    // How an object of a named class is made (the app's delegates, named by
    // text in the manifest). UIApplicationMain installs the class registry's
    // instantiate(); tests may install their own. Without one, no class is known.
    using ClassFactory = std::function<std::shared_ptr<UIResponder>(const std::string& className)>;
    static void setClassFactory(ClassFactory);
    static std::shared_ptr<UIResponder> instantiate(const std::string& className);

    // Addresses handed to the system (OpenURLPort.h: the desktop's default
    // handlers, or a recording port headless). open's completion runs on the
    // main run loop with whether the address was opened.
    bool canOpenURL(const Foundation::URL&) const;
    void open(const Foundation::URL&, std::function<void(bool success)> completion = {});

    std::shared_ptr<UIResponder> nextResponder() const override;

protected:
    UIApplication();

private:
    std::shared_ptr<UIApplicationDelegate> m_delegate;
    std::vector<std::shared_ptr<UISceneSession>> m_openSessions;
    std::vector<std::shared_ptr<UIScene>> m_connectedScenes;
    bool m_launched { false };
};

} // namespace UIKit

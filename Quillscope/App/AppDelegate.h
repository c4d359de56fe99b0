// AppDelegate: the application delegate. Its launch runs, in this order:
// configure the app backend's default app, start remote configuration
// (RemoteConfigManager::start), start an anonymous sign-in
// (SessionManager::signInAnonymously), return true. Nothing waits: the fetch
// and the sign-in finish while the scene shows the splash screen.
//
// Every new window scene gets the configuration "Default Configuration"
// (whose delegate class the scene manifest names). Discarded sessions are
// ignored. Registered by name ("AppDelegate") for UIApplicationMain.
//
// Main thread only; lives as long as the process.
#pragma once

#include "UIKit/UIApplicationDelegate.h"
#include "UIKit/UIResponder.h"

#include <memory>

namespace Quillscope {

class AppDelegate : public UIKit::UIResponder, public UIKit::UIApplicationDelegate {
public:
    static constexpr const char* sceneConfigurationName = "Default Configuration";

    static std::shared_ptr<AppDelegate> create();

    bool didFinishLaunchingWithOptions(UIKit::UIApplication&, const UIKit::LaunchOptions&) override;
    UIKit::UISceneConfiguration configurationForConnecting(UIKit::UIApplication&, const std::shared_ptr<UIKit::UISceneSession>&,
        const UIKit::UISceneConnectionOptions&) override;
    void didDiscardSceneSessions(UIKit::UIApplication&, const std::vector<std::shared_ptr<UIKit::UISceneSession>>&) override;

protected:
    AppDelegate() = default;
};

// Keeps the delegate's class registration in programs that link the app as a
// static library (the launcher calls it before UIApplicationMain).
void registerAppDelegateClass();

} // namespace Quillscope

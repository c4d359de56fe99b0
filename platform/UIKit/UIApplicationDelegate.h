// UIApplicationDelegate: what the app implements to follow the process's
// life: launch, scene configuration, discarded sessions, termination.
//
// All hooks run on the main thread and have defaults. The application holds
// its delegate strongly for the whole process.
#pragma once

#include "Foundation/Value.h"
#include "UIKit/UISceneConfiguration.h"
#include "UIKit/UISceneDelegate.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace UIKit {

class UIApplication;
class UISceneSession;

// Why the app was launched (opened from another app, a URL, ...), by key; empty for a plain launch.
using LaunchOptions = std::map<std::string, Foundation::Value>;

class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    // application:didFinishLaunchingWithOptions:. The result is returned to
    // the system; a false result does not stop the launch of scenes.
    virtual bool didFinishLaunchingWithOptions(UIApplication&, const LaunchOptions&) { return true; }

    // application:configurationForConnectingSceneSession:options:. The
    // default takes the configuration named "Default Configuration" of the
    // session's role from the scene manifest.
    virtual UISceneConfiguration configurationForConnecting(UIApplication&, const std::shared_ptr<UISceneSession>&,
        const UISceneConnectionOptions&);

    // application:didDiscardSceneSessions:.
    virtual void didDiscardSceneSessions(UIApplication&, const std::vector<std::shared_ptr<UISceneSession>>&) { }

    // applicationWillTerminate:.
    virtual void applicationWillTerminate(UIApplication&) { }
};

} // namespace UIKit

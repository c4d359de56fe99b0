/*
 * Runs the app-level launch and scene setup. At launch it configures the backend app, starts
 * remote configuration and anonymous sign-in without waiting for either, and reports success. Each
 * new scene gets a configuration built from sceneConfigurationName and the connecting session's
 * role.
 */
#include "App/AppDelegate.h"

#include "Services/RemoteConfigManager.h"
#include "Services/SessionManager.h"

#include "AppBackend/App.h"

#include "Foundation/Check.h"
#include "Foundation/RunLoop.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UISceneSession.h"

namespace Quillscope {

std::shared_ptr<AppDelegate> AppDelegate::create()
{
    // The constructor is protected, so std::make_shared cannot reach it and plain new is used.
    return std::shared_ptr<AppDelegate>(new AppDelegate());
}

bool AppDelegate::didFinishLaunchingWithOptions(UIKit::UIApplication&, const UIKit::LaunchOptions&)
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "AppDelegate: the launch runs on the main thread");
    AppBackend::App::configure();
    RemoteConfigManager::start();
    SessionManager::shared()->signInAnonymously();
    return true;
}

UIKit::UISceneConfiguration AppDelegate::configurationForConnecting(UIKit::UIApplication&,
    const std::shared_ptr<UIKit::UISceneSession>& session, const UIKit::UISceneConnectionOptions&)
{
    // The role is copied from the session, so the configuration always matches the kind of session
    // that is connecting.
    return UIKit::UISceneConfiguration::make(std::string(sceneConfigurationName), session->role());
}

void AppDelegate::didDiscardSceneSessions(UIKit::UIApplication&, const std::vector<std::shared_ptr<UIKit::UISceneSession>>&)
{
}

void registerAppDelegateClass()
{
    // As a function-local static, the registration is built once, on the first call, however many
    // times the function runs.
    static const UIKit::ClassRegistration<AppDelegate, UIKit::UIResponder> registration("AppDelegate");
}

namespace {
// The comma expression calls the registration during static initialisation and yields true, so the
// class is registered before main even when no launcher calls the function.
const bool registeredAtStart = (registerAppDelegateClass(), true);
}

} // namespace Quillscope

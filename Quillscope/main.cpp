// The program entry: hands the process to UIKit with the app's delegate class.
#include "App/AppDelegate.h"
#include "App/SceneDelegate.h"
#include "App/TabBarViewController.h"
#include "UIKit/UIApplicationMain.h"

#include <optional>

int main(int argc, char** argv)
{
    // C++ has no classes by name: the classes that Info.plist and the line
    // below name are registered first.
    Quillscope::registerAppDelegateClass();
    Quillscope::registerSceneDelegateClass();
    // Routing and onboarding make the tab bar by the name its nib carries.
    Quillscope::registerTabBarViewControllerClass();
    return UIKit::UIApplicationMain(argc, argv, std::nullopt, "AppDelegate");
}

#include "Shell/SceneRootSwapping.h"

#include "Foundation/Console.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIViewController.h"

namespace Quillscope {

std::shared_ptr<SceneRootSwapping> currentSceneRootSwapping()
{
    auto scenes = UIKit::UIApplication::shared().connectedScenes();
    if (scenes.empty())
        return nullptr;
    return std::dynamic_pointer_cast<SceneRootSwapping>(scenes.front()->delegate());
}

std::shared_ptr<UIKit::UIViewController> makeTabBarViewController()
{
    // The class is reached by the name its nib carries, like any nib-made controller.
    auto controller = UIKit::ClassRegistry::shared().instantiate("TabBarViewController").as<UIKit::UIViewController>();
    if (!controller) {
        // Only a program that registers no tab bar class (a test of one
        // screen) gets here: the screen it shows stays, rather than a blank window.
        Foundation::systemLog("Quillscope: no TabBarViewController class; the current screen stays");
        return nullptr;
    }
    controller->setNibName("TabBarViewController");
    return controller;
}

} // namespace Quillscope

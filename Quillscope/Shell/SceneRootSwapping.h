// SceneRootSwapping: the window-root swap of the app's scene delegate, as
// screens outside App/ reach it (SceneDelegate.current?.setRootViewController),
// so that they need not depend on the App library that depends on them.
//
// SceneDelegate adopts it. Main thread only.
#pragma once

#include <memory>

namespace UIKit {
class UIViewController;
}

namespace Quillscope {

class SceneRootSwapping {
public:
    virtual ~SceneRootSwapping() = default;
    // New root, key and visible, then a 0.3 s cross-dissolve over the window.
    virtual void setRootViewController(const std::shared_ptr<UIKit::UIViewController>&) = 0;
};

// The delegate of the first connected scene, when it swaps roots; else none.
std::shared_ptr<SceneRootSwapping> currentSceneRootSwapping();

// A new tab bar controller made from its nib "TabBarViewController" in the
// main bundle, as routing and the end of onboarding install it. The app
// registers the class at start; a program that leaves it out (a test of one
// screen) gets none and a system-log line, and its screen stays.
std::shared_ptr<UIKit::UIViewController> makeTabBarViewController();

} // namespace Quillscope

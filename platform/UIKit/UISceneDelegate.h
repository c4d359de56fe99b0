// UISceneDelegate and UIWindowSceneDelegate: what the app implements to set
// up and follow one scene. All hooks have empty defaults and run on the main
// thread. The scene holds its delegate strongly for the scene's lifetime.
#pragma once

#include <memory>

namespace UIKit {

class UIScene;
class UISceneSession;
class UIWindow;

// What came with the connection (URLs, user activities); nothing is carried yet.
struct UISceneConnectionOptions { };

class UISceneDelegate {
public:
    virtual ~UISceneDelegate() = default;

    virtual void willConnectTo(const std::shared_ptr<UIScene>&, const std::shared_ptr<UISceneSession>&, const UISceneConnectionOptions&) { }
    virtual void sceneDidDisconnect(const std::shared_ptr<UIScene>&) { }
    virtual void sceneWillEnterForeground(const std::shared_ptr<UIScene>&) { }
    virtual void sceneDidBecomeActive(const std::shared_ptr<UIScene>&) { }
    virtual void sceneWillResignActive(const std::shared_ptr<UIScene>&) { }
    virtual void sceneDidEnterBackground(const std::shared_ptr<UIScene>&) { }
};

class UIWindowSceneDelegate : public UISceneDelegate {
public:
    // The delegate's window property, which the system may read and set.
    virtual std::shared_ptr<UIWindow> window() const = 0;
    virtual void setWindow(std::shared_ptr<UIWindow>) = 0;
};

} // namespace UIKit

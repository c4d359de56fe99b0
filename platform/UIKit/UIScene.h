// UIScene and UIWindowScene: one instance of the app's user interface and its
// place in the app's life (foreground active, inactive, background).
//
// Main thread only. The application owns its connected scenes; a scene owns
// its delegate and its session and holds its windows weakly (the scene
// delegate owns the window). Scenes are made by the application when a host
// connects one; tests may make their own.
#pragma once

#include "UIKit/UIResponder.h"

#include <memory>
#include <string>
#include <vector>

namespace UIKit {

class UISceneDelegate;
class UISceneSession;
class UIScreen;
class UIWindow;

enum class UISceneActivationState { unattached, foregroundActive, foregroundInactive, background };
std::string rawValue(UISceneActivationState);

class UIScene : public UIResponder {
public:
    ~UIScene() override;

    const std::shared_ptr<UISceneSession>& session() const { return m_session; }
    UISceneActivationState activationState() const { return m_activationState; }
    // Moves to a new state and tells the delegate (enter foreground, become
    // active, resign active, enter background), one step at a time.
    void setActivationState(UISceneActivationState);

    std::shared_ptr<UISceneDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<UISceneDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    std::shared_ptr<UIResponder> nextResponder() const override;

protected:
    explicit UIScene(const std::shared_ptr<UISceneSession>&);

private:
    std::shared_ptr<UISceneSession> m_session;
    UISceneActivationState m_activationState { UISceneActivationState::unattached };
    std::shared_ptr<UISceneDelegate> m_delegate;
    std::string m_title;
};

class UIWindowScene : public UIScene {
public:
    static std::shared_ptr<UIWindowScene> create(const std::shared_ptr<UISceneSession>&);

    UIScreen& screen() const;
    // The scene's windows that still exist, in the order they joined.
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    // The scene's key window, if one of its windows is the key window.
    std::shared_ptr<UIWindow> keyWindow() const;

private:
    friend class UIWindow;
    explicit UIWindowScene(const std::shared_ptr<UISceneSession>&);
    void addWindow(const std::shared_ptr<UIWindow>&);
    void removeWindow(const UIWindow*);

    std::vector<std::weak_ptr<UIWindow>> m_windows;
};

} // namespace UIKit

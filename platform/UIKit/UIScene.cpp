/*
 * Drives a scene through its life-cycle states and keeps a window scene's list of windows.
 * setActivationState walks from the current state towards the target one edge at a time; on each
 * edge it updates the state before calling the delegate and then posts a notification on the
 * default center, so both see the new state. A window scene registers itself with its session when
 * made, and windows add and remove themselves through the private addWindow and removeWindow.
 */
#include "UIKit/UIScene.h"

#include "Foundation/NotificationCenter.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UISceneDelegate.h"
#include "UIKit/UISceneSession.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

#include <algorithm>

namespace UIKit {

std::string rawValue(UISceneActivationState state)
{
    switch (state) {
    case UISceneActivationState::unattached: return "unattached";
    case UISceneActivationState::foregroundActive: return "foregroundActive";
    case UISceneActivationState::foregroundInactive: return "foregroundInactive";
    case UISceneActivationState::background: return "background";
    }
    // Reached only for a value outside the enum's cases.
    return "unattached";
}

UIScene::UIScene(const std::shared_ptr<UISceneSession>& session)
    : m_session(session)
{
}

UIScene::~UIScene() = default;

void UIScene::setActivationState(UISceneActivationState target)
{
    requireMainThread("UIScene.activationState");
    // Holding the scene strongly keeps it alive for the whole walk even if a delegate or observer
    // drops the last other reference.
    auto self = std::static_pointer_cast<UIScene>(shared_from_this());
    auto& center = Foundation::NotificationCenter::defaultCenter();
    // One step at a time, so the delegate sees every edge of the life cycle.
    while (m_activationState != target) {
        // The local copy keeps the delegate alive through its callback even if it replaces or
        // clears the scene's delegate there.
        auto delegate = m_delegate;
        // Example: background to foregroundActive takes two passes, sceneWillEnterForeground then
        // sceneDidBecomeActive; foregroundActive to background calls sceneWillResignActive then
        // sceneDidEnterBackground.
        switch (m_activationState) {
        case UISceneActivationState::foregroundActive:
            m_activationState = UISceneActivationState::foregroundInactive;
            if (delegate)
                delegate->sceneWillResignActive(self);
            center.postWithObject("UISceneWillDeactivateNotification", self);
            break;
        case UISceneActivationState::foregroundInactive:
            // From inactive, any target other than active means moving down to background first;
            // unattached is then reached from background.
            if (target == UISceneActivationState::foregroundActive) {
                m_activationState = UISceneActivationState::foregroundActive;
                if (delegate)
                    delegate->sceneDidBecomeActive(self);
                center.postWithObject("UISceneDidActivateNotification", self);
            } else {
                m_activationState = UISceneActivationState::background;
                if (delegate)
                    delegate->sceneDidEnterBackground(self);
                center.postWithObject("UISceneDidEnterBackgroundNotification", self);
            }
            break;
        case UISceneActivationState::unattached:
        case UISceneActivationState::background:
            // Moving between unattached and background is one direct step with no delegate call
            // and no notification.
            if (target == UISceneActivationState::unattached || target == UISceneActivationState::background) {
                m_activationState = target;
                break;
            }
            m_activationState = UISceneActivationState::foregroundInactive;
            if (delegate)
                delegate->sceneWillEnterForeground(self);
            center.postWithObject("UISceneWillEnterForegroundNotification", self);
            break;
        }
    }
}

std::shared_ptr<UIResponder> UIScene::nextResponder() const
{
    // Every scene's next responder is the application singleton.
    return UIApplication::sharedPointer();
}

std::shared_ptr<UIWindowScene> UIWindowScene::create(const std::shared_ptr<UISceneSession>& session)
{
    requireMainThread("UIWindowScene.init");
    auto scene = std::shared_ptr<UIWindowScene>(new UIWindowScene(session));
    // The session holds the scene weakly, so this does not keep the scene alive.
    if (session)
        session->setScene(scene);
    return scene;
}

UIWindowScene::UIWindowScene(const std::shared_ptr<UISceneSession>& session)
    : UIScene(session)
{
}

UIScreen& UIWindowScene::screen() const
{
    return UIScreen::main();
}

std::vector<std::shared_ptr<UIWindow>> UIWindowScene::windows() const
{
    std::vector<std::shared_ptr<UIWindow>> result;
    for (auto& weak : m_windows) {
        if (auto window = weak.lock())
            result.push_back(std::move(window));
    }
    return result;
}

std::shared_ptr<UIWindow> UIWindowScene::keyWindow() const
{
    // Returns the first key window in joining order.
    for (auto& window : windows()) {
        if (window->isKeyWindow())
            return window;
    }
    return nullptr;
}

void UIWindowScene::addWindow(const std::shared_ptr<UIWindow>& window)
{
    // Expired entries are pruned on each add; the same window added twice is listed twice.
    std::erase_if(m_windows, [](const std::weak_ptr<UIWindow>& weak) { return weak.expired(); });
    m_windows.push_back(window);
}

void UIWindowScene::removeWindow(const UIWindow* window)
{
    std::erase_if(m_windows, [window](const std::weak_ptr<UIWindow>& weak) {
        auto locked = weak.lock();
        // Matches by address, and drops expired entries on the same pass.
        return !locked || locked.get() == window;
    });
}

} // namespace UIKit

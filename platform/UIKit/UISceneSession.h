// UISceneSession: the lasting record of one scene (one window of the app):
// its role, its configuration and, while connected, the scene itself.
//
// Main thread only. The application keeps its open sessions; a session holds
// its scene weakly (the application owns connected scenes).
#pragma once

#include "UIKit/UISceneConfiguration.h"

#include <memory>
#include <string>

namespace UIKit {

class UIScene;

class UISceneSession : public std::enable_shared_from_this<UISceneSession> {
public:
    static std::shared_ptr<UISceneSession> create(UISceneSessionRole role);

    const std::string& persistentIdentifier() const { return m_persistentIdentifier; }
    UISceneSessionRole role() const { return m_role; }
    const UISceneConfiguration& configuration() const { return m_configuration; }
    void setConfiguration(UISceneConfiguration configuration) { m_configuration = std::move(configuration); }
    std::shared_ptr<UIScene> scene() const { return m_scene.lock(); }
    void setScene(const std::shared_ptr<UIScene>& scene) { m_scene = scene; }

private:
    explicit UISceneSession(UISceneSessionRole);

    std::string m_persistentIdentifier;
    UISceneSessionRole m_role;
    UISceneConfiguration m_configuration;
    std::weak_ptr<UIScene> m_scene;
};

} // namespace UIKit

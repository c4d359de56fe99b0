// UISceneConfiguration and the session roles: which delegate class a new
// scene gets.
//
// A configuration made with a name and a role takes its delegate class from
// the app's scene manifest (the Info.plist entry of the main bundle) when the
// manifest lists a configuration of that name for that role; otherwise the
// delegate class stays empty and the scene gets no delegate. Value type.
#pragma once

#include "Foundation/Value.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace UIKit {

enum class UISceneSessionRole { windowApplication, windowExternalDisplay };

// The role's text as the scene manifest writes it ("UIWindowSceneSessionRoleApplication").
std::string rawValue(UISceneSessionRole);
std::optional<UISceneSessionRole> sceneSessionRoleFromRawValue(const std::string&);

struct UISceneConfiguration {
    std::optional<std::string> name;
    UISceneSessionRole role { UISceneSessionRole::windowApplication };
    std::optional<std::string> delegateClass;   // a name in UIKit's class registry

    // A configuration as the app's manifest describes it.
    static UISceneConfiguration make(std::optional<std::string> name, UISceneSessionRole role);
};

// The scene manifest: the configurations the app declares, by role and name.
// Filled from the main bundle's Info.plist when the application starts
// (the "UIApplicationSceneManifest" entry); tests may add entries directly.
class UISceneManifest {
public:
    static UISceneManifest& shared();

    // Reads infoDictionary["UIApplicationSceneManifest"]["UISceneConfigurations"]
    // [role] = [{ "UISceneConfigurationName", "UISceneDelegateClassName" }, ...].
    // Entries without a name or a known role are skipped.
    void load(const Foundation::Value& infoDictionary);
    void add(UISceneSessionRole, std::string name, std::string delegateClass);
    std::optional<std::string> delegateClass(UISceneSessionRole, const std::string& name) const;
    bool supportsMultipleScenes() const { return m_supportsMultipleScenes; }
    void clear();

private:
    std::map<std::pair<UISceneSessionRole, std::string>, std::string> m_entries;
    bool m_supportsMultipleScenes { false };
};

} // namespace UIKit

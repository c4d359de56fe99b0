/*
 * Maps session roles to and from their manifest strings and keeps the app's scene manifest as one
 * process-wide table keyed by role and configuration name. load fills the table from the
 * Info.plist dictionary, and make looks a delegate class up in it; an entry stored with an empty
 * class name reads back as no delegate class.
 */
#include "UIKit/UISceneConfiguration.h"

namespace UIKit {

std::string rawValue(UISceneSessionRole role)
{
    switch (role) {
    case UISceneSessionRole::windowApplication: return "UIWindowSceneSessionRoleApplication";
    case UISceneSessionRole::windowExternalDisplay: return "UIWindowSceneSessionRoleExternalDisplayNonInteractive";
    }
    // Reached only for a value outside the enum's cases.
    return "UIWindowSceneSessionRoleApplication";
}

std::optional<UISceneSessionRole> sceneSessionRoleFromRawValue(const std::string& text)
{
    // Reverse lookup by trying each role; unknown text gives nullopt, which load uses to skip that
    // role's entries.
    for (auto role : { UISceneSessionRole::windowApplication, UISceneSessionRole::windowExternalDisplay }) {
        if (rawValue(role) == text)
            return role;
    }
    return std::nullopt;
}

UISceneConfiguration UISceneConfiguration::make(std::optional<std::string> name, UISceneSessionRole role)
{
    // Without a name there is nothing to look up, so delegateClass stays nullopt.
    UISceneConfiguration configuration { std::move(name), role, std::nullopt };
    if (configuration.name)
        configuration.delegateClass = UISceneManifest::shared().delegateClass(role, *configuration.name);
    return configuration;
}

UISceneManifest& UISceneManifest::shared()
{
    static UISceneManifest manifest;
    return manifest;
}

void UISceneManifest::load(const Foundation::Value& infoDictionary)
{
    // load never clears: entries already present stay, and those read here are added on top or
    // overwrite ones with the same role and name.
    const auto* manifest = infoDictionary.find("UIApplicationSceneManifest");
    if (!manifest)
        return;
    if (const auto* multiple = manifest->find("UIApplicationSupportsMultipleScenes"))
        m_supportsMultipleScenes = multiple->asBool().value_or(false);
    const auto* configurations = manifest->find("UISceneConfigurations");
    if (!configurations || !configurations->asDictionary())
        return;
    for (const auto& [roleText, entries] : *configurations->asDictionary()) {
        auto role = sceneSessionRoleFromRawValue(roleText);
        if (!role || !entries.asArray())
            continue;
        for (const auto& entry : *entries.asArray()) {
            const auto* name = entry.find("UISceneConfigurationName");
            const auto* delegateClass = entry.find("UISceneDelegateClassName");
            if (!name || !name->asString())
                continue;
            // A missing or non-string class name is stored as an empty string, which delegateClass
            // reports as nullopt.
            add(*role, *name->asString(), delegateClass && delegateClass->asString() ? *delegateClass->asString() : std::string());
        }
    }
}

void UISceneManifest::add(UISceneSessionRole role, std::string name, std::string delegateClass)
{
    // operator[] overwrites, so for a duplicate role and name the last one added wins.
    m_entries[{ role, std::move(name) }] = std::move(delegateClass);
}

std::optional<std::string> UISceneManifest::delegateClass(UISceneSessionRole role, const std::string& name) const
{
    auto it = m_entries.find({ role, name });
    if (it == m_entries.end() || it->second.empty())
        return std::nullopt;
    return it->second;
}

void UISceneManifest::clear()
{
    m_entries.clear();
    m_supportsMultipleScenes = false;
}

} // namespace UIKit

/*
 * Creates sessions on the main thread, each with a new UUID string as its persistent identifier
 * and an unnamed configuration for its role with no delegate class.
 */
#include "UIKit/UISceneSession.h"

#include "Foundation/UUID.h"
#include "UIKit/MainThread.h"


namespace UIKit {

std::shared_ptr<UISceneSession> UISceneSession::create(UISceneSessionRole role)
{
    requireMainThread("UISceneSession.init");
    return std::shared_ptr<UISceneSession>(new UISceneSession(role));
}

UISceneSession::UISceneSession(UISceneSessionRole role)
    : m_persistentIdentifier(Foundation::UUID().uuidString())
    , m_role(role)
    , m_configuration { std::nullopt, role, std::nullopt }
{
}

} // namespace UIKit

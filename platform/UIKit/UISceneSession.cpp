#include "UIKit/UISceneSession.h"

#include "UIKit/MainThread.h"

#include <cstdio>
#include <random>

namespace UIKit {

namespace {

// A random (version 4) UUID in its usual upper-case text form.
std::string makeIdentifier()
{
    static std::mt19937_64 generator { std::random_device {}() };
    std::uint64_t high = generator(), low = generator();
    high = (high & ~0xF000ull) | 0x4000ull;
    low = (low & ~(0xC000ull << 48)) | (0x8000ull << 48);
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", unsigned(high >> 32), unsigned((high >> 16) & 0xFFFF),
        unsigned(high & 0xFFFF), unsigned(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

} // namespace

std::shared_ptr<UISceneSession> UISceneSession::create(UISceneSessionRole role)
{
    requireMainThread("UISceneSession.init");
    return std::shared_ptr<UISceneSession>(new UISceneSession(role));
}

UISceneSession::UISceneSession(UISceneSessionRole role)
    : m_persistentIdentifier(makeIdentifier())
    , m_role(role)
    , m_configuration { std::nullopt, role, std::nullopt }
{
}

} // namespace UIKit

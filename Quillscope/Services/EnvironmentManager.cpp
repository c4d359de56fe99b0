/*
 * Maps the two environment cases to and from their raw text and holds the process-wide manager.
 */
#include "Services/EnvironmentManager.h"

namespace Quillscope {

std::optional<AppEnvironment> AppEnvironment::fromRawValue(std::string_view rawValue)
{
    if (rawValue == "staging")
        return staging;
    if (rawValue == "production")
        return production;
    return std::nullopt;
}

std::string AppEnvironment::rawValue() const
{
    // Any case other than staging reads as "production".
    return m_case == Case::staging ? "staging" : "production";
}

EnvironmentManager& EnvironmentManager::shared()
{
    static EnvironmentManager manager;
    return manager;
}

} // namespace Quillscope

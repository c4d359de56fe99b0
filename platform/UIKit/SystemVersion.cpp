/*
 * Keeps the reported platform version behind a mutex, and formats and compares it.
 */
#include "UIKit/SystemVersion.h"

#include <mutex>

namespace UIKit {

namespace {

std::mutex s_mutex;
OperatingSystemVersion s_version { 17, 0, 0 };

} // namespace

OperatingSystemVersion systemVersion()
{
    std::lock_guard lock(s_mutex);
    return s_version;
}

std::string systemVersionString()
{
    auto version = systemVersion();
    auto text = std::to_string(version.majorVersion) + "." + std::to_string(version.minorVersion);
    // The patch part shows only when nonzero: 16.4.0 reads "16.4", 16.4.1 reads "16.4.1".
    if (version.patchVersion)
        text += "." + std::to_string(version.patchVersion);
    return text;
}

void setSystemVersion(OperatingSystemVersion version)
{
    std::lock_guard lock(s_mutex);
    s_version = version;
}

bool isSystemVersionAtLeast(OperatingSystemVersion version)
{
    // Compares major, then minor, then patch, so 17.0.0 is at least 16.4.2.
    return systemVersion() >= version;
}

} // namespace UIKit

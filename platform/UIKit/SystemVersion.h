// The platform version this system reports to the app, for its availability
// checks ("16.0 or newer"). It is 17.0, new enough for everything the app
// asks about; tests lower it to exercise the app's paths for older systems.
//
// Thread-safe.
#pragma once

#include <compare>
#include <string>

namespace UIKit {

struct OperatingSystemVersion {
    int majorVersion { 0 };
    int minorVersion { 0 };
    int patchVersion { 0 };
    auto operator<=>(const OperatingSystemVersion&) const = default;
};

OperatingSystemVersion systemVersion();
// "17.0", as UIDevice.systemVersion reads it.
std::string systemVersionString();
void setSystemVersion(OperatingSystemVersion);
bool isSystemVersionAtLeast(OperatingSystemVersion);

} // namespace UIKit

// The app-backend stand-in's own errors (network failures pass through as
// NSURLErrorDomain errors unchanged).
#pragma once

#include "Foundation/Error.h"

#include <string>

namespace AppBackend {

inline constexpr const char* RemoteConfigErrorDomain = "AppBackend.RemoteConfigErrorDomain";
inline constexpr const char* AuthErrorDomain = "AppBackend.AuthErrorDomain";

enum RemoteConfigErrorCode : long {
    RemoteConfigErrorUnknown = 8001,
    RemoteConfigErrorThrottled = 8002,
    RemoteConfigErrorInternalError = 8003,
};

enum AuthErrorCode : long {
    AuthErrorInternalError = 17999,
};

// Every remote-configuration error built here carries code 8003 (InternalError); these helpers
// never produce Unknown or Throttled.
inline Foundation::Error remoteConfigError(std::string description)
{
    return Foundation::Error::make(RemoteConfigErrorDomain, RemoteConfigErrorInternalError, std::move(description));
}

inline Foundation::Error authError(std::string description)
{
    return Foundation::Error::make(AuthErrorDomain, AuthErrorInternalError, std::move(description));
}

} // namespace AppBackend

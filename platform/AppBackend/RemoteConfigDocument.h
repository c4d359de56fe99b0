// The remote-configuration document both providers read: one JSON object
// from key to value, each value true/false, a number or a text, e.g.
//   {"onboarding_enabled": false, "mainTabIndex": 1}
// Anything else (not JSON, not an object, a null, an array or an object as a
// value, an empty key, more than 1 MB) is refused with an error saying what
// and where.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace AppBackend {

inline constexpr std::size_t maximumRemoteConfigDocumentSize = 1024 * 1024;

Foundation::Result<Foundation::Value::Dictionary> parseRemoteConfigDocument(std::string_view text, const std::string& source);

// A random identifier of letters and digits from the system's random source.
std::string makeRandomIdentifier(std::size_t length);

} // namespace AppBackend

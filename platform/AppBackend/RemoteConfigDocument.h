// The remote-configuration document both providers read: one JSON object
// from key to value, each value true/false, a number or a text, e.g.
//   {"onboarding_enabled": false, "mainTabIndex": 1}
// A document that cannot be read at all (not JSON, not an object, more than
// 1 MB) is refused with an error saying what and where. A single value that
// no typed view can read (a null, an array or an object; an empty key) is
// left out, with a system-log line naming the key.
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

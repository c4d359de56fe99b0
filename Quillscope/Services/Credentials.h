// Credentials: an access token with its type and expiry text, and the value
// it gives an HTTP Authorization field (RFC 6750 bearer tokens).
//
// JSON form: {"accessToken": "...", "tokenType": "...", "expiresAt": "..."};
// decoding (Foundation::JSONDecoder) needs all three as strings and ignores
// other members. expiresAt is kept as written and never interpreted.
// A value type; any thread.
#pragma once

#include "Foundation/Codable.h"

#include <string>

namespace Quillscope {

struct Credentials {
    std::string accessToken;
    std::string tokenType;
    std::string expiresAt;

    // "Bearer <token>" when the type is "bearer" in any letter case; the token alone otherwise.
    std::string authorizationValue() const;

    bool operator==(const Credentials&) const = default;
};

FOUNDATION_CODABLE(Credentials, accessToken, tokenType, expiresAt)

} // namespace Quillscope

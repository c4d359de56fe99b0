// Secrets kept out of the lines the service layer prints (console lines,
// curl command lines).
//
//  - isSecretName: a header field or query item name that carries a secret:
//    any name that holds "auth" (Authorization, Proxy-Authorization, OAuth
//    fields), "cookie", "key", "token", "secret" or "password", in any letter
//    case ("X-API-Key", "access_token", "client_secret").
//  - redactedText: the text with every address in it ("scheme://...") shown
//    without its user info (user name and password) and without the values of
//    query or fragment items whose names are secret; the rest stays as it is.
//
// What is hidden reads "<redacted>". Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace Quillscope {

inline constexpr const char* RedactedText = "<redacted>";

bool isSecretName(std::string_view name);
std::string redactedText(std::string_view text);

} // namespace Quillscope

// Secrets kept out of the lines the service layer prints (console lines,
// curl command lines).
//
//  - isSecretName: a header field or query item name that carries a secret:
//    any name that holds "auth" (Authorization, Proxy-Authorization, OAuth
//    fields), "cookie", "key", "token", "secret", "pass" (password, passwd),
//    "pwd", "session", "sessid", "jwt", "signature" or "credential", in any
//    letter case ("X-API-Key", "access_token", "client_secret", "X-Amz-Signature").
//  - redactedText: the text with every address in it ("scheme://...") shown
//    without its user info (user name and password) and without the values of
//    query, fragment and path-parameter items whose names are secret (items
//    separated by "&" or ";"). An address inside one (a query value such as
//    "next=https://ann:pw@h/", or a path) is redacted the same way; one that
//    is percent-encoded and holds a secret is hidden whole. The rest stays as
//    it is.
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

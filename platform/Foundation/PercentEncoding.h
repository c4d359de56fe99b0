// Percent-encoding of text, as String.addingPercentEncoding(withAllowedCharacters:)
// and String.removingPercentEncoding do it.
//
// Text is UTF-8. Encoding replaces every Unicode scalar outside the allowed set
// by the escapes of its UTF-8 bytes ("%E2%82%AC", upper-case hex); the percent
// sign itself is escaped unless the set holds it, so escaping twice turns "%20"
// into "%2520". Text that is not valid UTF-8 (a stray byte, an overlong form, a
// surrogate) cannot be encoded: the result is absent, as the platform's is for
// a string it cannot convert. Pure functions, any thread.
#pragma once

#include "Foundation/CharacterSet.h"

#include <optional>
#include <string>
#include <string_view>

namespace Foundation {

std::optional<std::string> addingPercentEncoding(std::string_view text, const CharacterSet& allowedCharacters);
// The same for bytes that need not be UTF-8 (a query item's name or value, as
// URLComponents forms the query): a byte outside any well-formed sequence is
// escaped on its own ("\xFF" becomes "%FF"), so nothing is ever lost.
std::string addingPercentEncodingOfBytes(std::string_view text, const CharacterSet& allowedCharacters);

// Decodes every "%XX" escape. Absent when an escape is malformed or the decoded
// bytes are not valid UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUTF8(std::string_view text);

} // namespace Foundation

// UnicodeText: the text operations that need Unicode's rules, in one place:
// full case mapping, user-perceived characters (extended grapheme clusters),
// UTF-16 lengths and offsets (the platform's string lengths and ranges count
// UTF-16 code units), and trimming by character set.
//
// Texts are UTF-8. Invalid bytes are read as U+FFFD wherever a text is
// mapped or measured. Everything here is built on ICU; any thread; no state.
#pragma once

#include "Foundation/CharacterSet.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Foundation {

// Full case mapping, language-neutral ("ß" upper-cases to "SS"), as
// String.lowercased() / uppercased().
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// The text split into extended grapheme clusters (views into `text`).
std::vector<std::string_view> graphemeClusters(std::string_view text);
// String.count: the number of user-perceived characters.
std::size_t characterCount(std::string_view text);

// The length in UTF-16 code units (NSString.length).
std::size_t utf16Length(std::string_view text);
// The longest prefix of whole user-perceived characters that takes at most
// `units` UTF-16 code units. It never ends inside a character, so a valid
// UTF-8 text gives a valid UTF-8 prefix.
std::string_view prefixOfUTF16Length(std::string_view text, std::size_t units);

// Conversions for code that works in UTF-16 offsets (ICU, NSRange).
std::u16string toUTF16(std::string_view text);
std::string fromUTF16(std::u16string_view text);

// trimmingCharacters(in:): the text without the set's scalars at either end.
std::string_view trimmingCharacters(std::string_view text, const CharacterSet& set);

} // namespace Foundation

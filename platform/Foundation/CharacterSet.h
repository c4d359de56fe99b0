// CharacterSet: a set of Unicode scalars, held by value, with the predefined
// sets that URL percent-encoding uses.
//
// The URL sets hold ASCII characters only (every non-ASCII scalar lies outside
// them), which is all that percent-encoding asks of them. Any thread; the type
// is an immutable value.
#pragma once

#include <bitset>
#include <string_view>

namespace Foundation {

class CharacterSet {
public:
    CharacterSet() = default;
    // The set of the given ASCII characters. Non-ASCII bytes are a programmer error.
    explicit CharacterSet(std::string_view asciiCharacters);

    // Letters, digits and - . _ ~ ! $ & ' ( ) * + , ; = : @ / ?
    static const CharacterSet& urlQueryAllowed();
    // The same characters as the query set.
    static const CharacterSet& urlFragmentAllowed();
    // Letters, digits and - . _ ~ ! $ & ' ( ) * + , = : @ /   (no ";" and no "?")
    static const CharacterSet& urlPathAllowed();
    // Letters, digits and - . _ ~ ! $ & ' ( ) * + , ; = : [ ]
    static const CharacterSet& urlHostAllowed();

    bool contains(char32_t scalar) const { return scalar < 128 && m_ascii.test(scalar); }

    bool operator==(const CharacterSet&) const = default;

private:
    std::bitset<128> m_ascii;
};

} // namespace Foundation

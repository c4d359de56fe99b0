// CharacterSet: a set of Unicode scalars, held by value, with the predefined
// sets that URL percent-encoding and text trimming use.
//
// The URL sets hold ASCII characters only (every non-ASCII scalar lies outside
// them), which is all that percent-encoding asks of them. Alphanumerics and
// newlines cover all of Unicode, from ICU's character properties. Any thread;
// the type is an immutable value.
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

    // Letters, marks and numbers (Unicode general categories L*, M*, N*).
    static const CharacterSet& alphanumerics();
    // U+000A-U+000D, U+0085, U+2028 and U+2029.
    static const CharacterSet& newlines();

    // Every scalar this set does not hold.
    CharacterSet inverted() const;

    bool contains(char32_t scalar) const
    {
        bool member = scalar < 128 ? m_ascii.test(scalar) : (m_beyondASCII && m_beyondASCII(scalar));
        return member != m_inverted;
    }

    bool operator==(const CharacterSet&) const = default;

private:
    std::bitset<128> m_ascii;
    // Membership of scalars from U+0080 on; none when null.
    bool (*m_beyondASCII)(char32_t) { nullptr };
    bool m_inverted { false };
};

} // namespace Foundation

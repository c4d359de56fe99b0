/*
 * Builds character sets from a 128-bit ASCII table plus an optional function for scalars from
 * U+0080 on, and keeps the predefined sets as function-local statics built on first use. The URL
 * sets are the ASCII alphanumerics plus listed punctuation and leave that function null, so they
 * hold no non-ASCII scalar. Alphanumerics and newlines add a function for the scalars beyond
 * ASCII. Inversion only flips a flag that contains() applies after the lookup.
 */
#include "Foundation/CharacterSet.h"

#include "Foundation/Check.h"

#include <unicode/uchar.h>

#include <cstdint>

namespace Foundation {

namespace {

constexpr std::string_view s_alphanumerics = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

CharacterSet alphanumericsAnd(std::string_view extra)
{
    std::string all(s_alphanumerics);
    all += extra;
    return CharacterSet(all);
}

bool isAlphanumericBeyondASCII(char32_t scalar)
{
    // Letter, mark and number categories: U+00E9 is a letter and matches, while U+00A0 is a space
    // separator and does not.
    constexpr std::uint32_t mask = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
    return (U_GET_GC_MASK(UChar32(scalar)) & mask) != 0;
}

bool isNewlineBeyondASCII(char32_t scalar)
{
    return scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

} // namespace

CharacterSet::CharacterSet(std::string_view asciiCharacters)
{
    for (char c : asciiCharacters) {
        auto byte = static_cast<unsigned char>(c);
        // A byte of 128 or more would fall outside the table, so this stops the program; it also
        // turns away any UTF-8 multibyte text.
        QS_CHECK(byte < 128, "CharacterSet built from a non-ASCII character");
        m_ascii.set(byte);
    }
}

const CharacterSet& CharacterSet::urlQueryAllowed()
{
    static const CharacterSet set = alphanumericsAnd("-._~!$&'()*+,;=:@/?");
    return set;
}

const CharacterSet& CharacterSet::urlFragmentAllowed()
{
    return urlQueryAllowed();
}

const CharacterSet& CharacterSet::urlPathAllowed()
{
    static const CharacterSet set = alphanumericsAnd("-._~!$&'()*+,=:@/");
    return set;
}

const CharacterSet& CharacterSet::urlHostAllowed()
{
    static const CharacterSet set = alphanumericsAnd("-._~!$&'()*+,;=:[]");
    return set;
}

const CharacterSet& CharacterSet::alphanumerics()
{
    static const CharacterSet set = [] {
        CharacterSet result(s_alphanumerics);
        result.m_beyondASCII = isAlphanumericBeyondASCII;
        return result;
    }();
    return set;
}

const CharacterSet& CharacterSet::newlines()
{
    static const CharacterSet set = [] {
        CharacterSet result("\n\v\f\r");
        result.m_beyondASCII = isNewlineBeyondASCII;
        return result;
    }();
    return set;
}

CharacterSet CharacterSet::inverted() const
{
    CharacterSet result = *this;
    result.m_inverted = !m_inverted;
    return result;
}

} // namespace Foundation

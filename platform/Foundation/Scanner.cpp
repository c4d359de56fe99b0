/*
 * Reads hexadecimal integers from the front of a UTF-8 text after skipping Unicode white space;
 * skipped() only measures the skip and never moves m_index, so a failed scan leaves the position
 * untouched.
 */
#include "Foundation/Scanner.h"

#include "Foundation/HexDigit.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Foundation {

std::size_t Scanner::skipped() const
{
    auto* bytes = reinterpret_cast<const std::uint8_t*>(m_text.data());
    auto length = std::int32_t(m_text.size());
    auto index = std::int32_t(m_index);
    // Decodes one code point at a time; an ill-formed UTF-8 sequence yields a negative scalar and
    // ends the skip like any character that is not white space.
    while (index < length) {
        std::int32_t next = index;
        UChar32 scalar;
        U8_NEXT(bytes, next, length, scalar);
        // White space and newlines: Unicode's White_Space property.
        if (scalar < 0 || !u_isUWhiteSpace(scalar))
            break;
        index = next;
    }
    return std::size_t(index);
}

std::optional<std::uint64_t> Scanner::scanHexInt64()
{
    std::size_t index = skipped();
    if (m_text.compare(index, 2, "0x") == 0 || m_text.compare(index, 2, "0X") == 0) {
        // The prefix counts only when a digit follows it.
        if (index + 2 < m_text.size() && hexDigitValue(m_text[index + 2]) >= 0)
            index += 2;
    }
    std::uint64_t value = 0;
    bool overflowed = false;
    std::size_t start = index;
    for (; index < m_text.size(); ++index) {
        int digit = hexDigitValue(m_text[index]);
        if (digit < 0)
            break;
        // Another digit would push high bits out; the flag is set but the remaining digits are
        // still consumed, so the 17th digit of "10000000000000000" trips it.
        if (value > (UINT64_MAX >> 4))
            overflowed = true;
        value = (value << 4) | std::uint64_t(digit);
    }
    if (index == start)
        return std::nullopt;
    m_index = index;
    return overflowed ? UINT64_MAX : value;
}

bool Scanner::isAtEnd() const
{
    return skipped() == m_text.size();
}

} // namespace Foundation

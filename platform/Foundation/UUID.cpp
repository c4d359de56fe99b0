/*
 * Makes random version-4 identifiers from the kernel's random source, parses the 36-character
 * hyphenated text form into 16 bytes, and prints bytes back in that form with upper-case digits.
 * Text hyphens at indices 8, 13, 18 and 23 match the breaks before bytes 4, 6, 8 and 10.
 */
#include "Foundation/UUID.h"

#include "Foundation/Check.h"
#include "Foundation/HexDigit.h"

#include <cerrno>
#include <sys/random.h>

namespace Foundation {

namespace {

// 32 hexadecimal digits plus four hyphens.
constexpr std::size_t TextLength = 36;

// Groups of 8, 4, 4 and 4 digits occupy indices 0-7, 9-12, 14-17 and 19-22, leaving these four
// indices for the hyphens.
bool isHyphenPosition(std::size_t index)
{
    return index == 8 || index == 13 || index == 18 || index == 23;
}

} // namespace

UUID::UUID()
{
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, or fail with EINTR when interrupted, so the
    // loop keeps adding partial reads until all 16 bytes are filled.
    while (filled < m_bytes.size()) {
        ssize_t got = getrandom(m_bytes.data() + filled, m_bytes.size() - filled, 0);
        QS_CHECK(got > 0 || errno == EINTR, "UUID: the kernel's random source failed");
        if (got > 0)
            filled += std::size_t(got);
    }
    // Byte 6's high nibble becomes 4, so the 13th hexadecimal digit is always 4.
    m_bytes[6] = std::uint8_t((m_bytes[6] & 0x0F) | 0x40); // version 4
    // The top two bits of byte 8 become 10, putting that byte in 0x80 to 0xBF.
    m_bytes[8] = std::uint8_t((m_bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
}

std::optional<UUID> UUID::fromString(std::string_view text)
{
    if (text.size() != TextLength)
        return std::nullopt;
    Bytes bytes {};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        int digit = hexDigitValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        // An even nibble fills the high half and an odd one the low half of the zeroed byte, so
        // "a5" gives 0xA0 and then 0xA5; 32 digits fill all 16 bytes.
        bytes[nibble / 2] = std::uint8_t(bytes[nibble / 2] | (nibble % 2 ? digit : digit << 4));
        ++nibble;
    }
    return UUID(bytes);
}

std::string UUID::uuidString() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(TextLength);
    // A hyphen before bytes 4, 6, 8 and 10 gives the 8-4-4-4-12 grouping.
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[m_bytes[i] >> 4];
        text += digits[m_bytes[i] & 0x0F];
    }
    return text;
}

} // namespace Foundation

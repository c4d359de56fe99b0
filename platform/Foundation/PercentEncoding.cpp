/*
 * Validates UTF-8, percent-encodes text and decodes escapes back. sequenceLength checks one scalar
 * against the well-formed table and gives its value, and both isValidUTF8 and encode walk text by
 * it. encode keeps scalars in the allowed set and escapes each UTF-8 byte of the others. For
 * malformed bytes, the two public encoders choose whether encoding gives up or escapes the bytes
 * one at a time.
 */
#include "Foundation/PercentEncoding.h"
#include "Foundation/HexDigit.h"

#include <cstdint>

namespace Foundation {

namespace {

// Length of the well-formed UTF-8 sequence at `at`, or 0 when it is malformed.
// Follows the table of well-formed byte sequences in the Unicode standard.
std::size_t sequenceLength(std::string_view text, std::size_t at, char32_t& scalar)
{
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(at);
    // ASCII bytes stand for themselves.
    if (lead < 0x80) {
        scalar = lead;
        return 1;
    }
    std::size_t length;
    // low and high bound only the second byte; later continuation bytes take the full 0x80–0xBF
    // range.
    std::uint8_t low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 fall through to refusal, since they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed.
    if (at + length > text.size())
        return 0;
    // The mask keeps the lead's payload bits. For example, E2 82 AC gives 0x2, then 0x82, then
    // 0x20AC.
    char32_t value = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        std::uint8_t next = byte(at + i);
        std::uint8_t min = i == 1 ? low : 0x80;
        std::uint8_t max = i == 1 ? high : 0xBF;
        if (next < min || next > max)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    scalar = value;
    return length;
}

} // namespace

bool isValidUTF8(std::string_view text)
{
    char32_t scalar;
    // Only lead bytes are examined, since `at` skips whole sequences; empty text is valid.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = sequenceLength(text, at, scalar);
        if (!length)
            return false;
        at += length;
    }
    return true;
}

namespace {

enum class InvalidBytes { Refuse, Escape };

std::optional<std::string> encode(std::string_view text, const CharacterSet& allowedCharacters, InvalidBytes invalidBytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    // Each byte becomes '%' and two upper-case hex digits, so 0xFF gives "%FF".
    auto escape = [&](std::string_view bytes) {
        for (char c : bytes) {
            auto byte = static_cast<std::uint8_t>(c);
            result += '%';
            result += digits[byte >> 4];
            result += digits[byte & 0xF];
        }
    };
    char32_t scalar;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = sequenceLength(text, at, scalar);
        // Escape mode escapes one byte and resumes at the next, so a good sequence after a stray
        // byte is still read whole.
        if (!length) {
            if (invalidBytes == InvalidBytes::Refuse)
                return std::nullopt;
            escape(text.substr(at, 1));
            ++at;
            continue;
        }
        if (allowedCharacters.contains(scalar))
            result += static_cast<char>(scalar);
        else
            escape(text.substr(at, length));
        at += length;
    }
    return result;
}

} // namespace

std::optional<std::string> addingPercentEncoding(std::string_view text, const CharacterSet& allowedCharacters)
{
    return encode(text, allowedCharacters, InvalidBytes::Refuse);
}

std::string addingPercentEncodingOfBytes(std::string_view text, const CharacterSet& allowedCharacters)
{
    // Safe to dereference: only Refuse mode returns nothing.
    return *encode(text, allowedCharacters, InvalidBytes::Escape);
}

std::optional<std::string> removingPercentEncoding(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            result += text[at];
            continue;
        }
        // An escape needs two more characters, so a trailing "%" or "%4" is refused.
        if (at + 2 >= text.size())
            return std::nullopt;
        int high = Foundation::hexDigitValue(text[at + 1]);
        int low = Foundation::hexDigitValue(text[at + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For example, "%2F" gives 2 and 15, which yields the byte 0x2F.
        result += static_cast<char>((high << 4) | low);
        at += 2;
    }
    // Escapes like "%FF" decode to bytes that are not UTF-8, so the whole result is checked.
    if (!isValidUTF8(result))
        return std::nullopt;
    return result;
}

} // namespace Foundation

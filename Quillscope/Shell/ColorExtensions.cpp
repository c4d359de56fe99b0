/*
 * Turns a hex text into a SwiftUI colour, choosing the channel layout from the trimmed length and
 * falling back to opaque black.
 */
#include "Shell/ColorExtensions.h"

#include "Foundation/CharacterSet.h"
#include "Foundation/Scanner.h"
#include "Foundation/UnicodeText.h"

#include <cstdint>
#include <string>

namespace Quillscope {

SwiftUI::Color ColorWithHex(std::string_view hex)
{
    // Built once and shared; trimming drops a leading "#" and any spaces or punctuation at the
    // ends.
    static const auto notAlphanumeric = Foundation::CharacterSet::alphanumerics().inverted();
    auto text = Foundation::trimmingCharacters(hex, notAlphanumeric);
    // Whether the scan read anything is not looked at: the value stays 0.
    std::uint64_t value = Foundation::Scanner(std::string(text)).scanHexInt64().value_or(0);
    std::uint64_t a = 255, r = 0, g = 0, b = 0;
    switch (Foundation::characterCount(text)) {
    // For "F80" the value is 0xF80, so r = 15 × 17 = 255, g = 8 × 17 = 136 and b = 0, with alpha
    // staying 255.
    case 3:
        r = (value >> 8) * 17;
        g = ((value >> 4) & 0xF) * 17;
        b = (value & 0xF) * 17;
        break;
    case 6:
        r = value >> 16;
        g = (value >> 8) & 0xFF;
        b = value & 0xFF;
        break;
    case 8:
        a = value >> 24;
        r = (value >> 16) & 0xFF;
        g = (value >> 8) & 0xFF;
        b = value & 0xFF;
        break;
    default:
        break;
    }
    return SwiftUI::Color(UIKit::UIColor(double(r) / 255, double(g) / 255, double(b) / 255, double(a) / 255));
}

} // namespace Quillscope

/*
 * Implements the UIColor helpers on top of UIColor's RGB and HSB getters. When a getter fails,
 * adjusted, rgbaComponents and the HSB variants return the colour unchanged or none. Hex parsing
 * expands every accepted length to eight characters in AARRGGBB order before reading them in
 * pairs. Random colours come from a rejection-sampled 53-bit draw from getrandom.
 */
#include "Shell/UIColorExtensions.h"
#include "Foundation/HexDigit.h"

#include "Foundation/Check.h"
#include "Foundation/UnicodeText.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sys/random.h>
#include <vector>

namespace Quillscope {

namespace {

// The pair's leading hex digits as a number, 0 when it does not start with one.
unsigned long readPair(std::string_view pair)
{
    unsigned long value = 0;
    for (char c : pair) {
        int digit = Foundation::hexDigitValue(c);
        if (digit < 0)
            break;
        // For the pair "AZ" the loop reads A as 10 and stops at Z, giving 10; for an empty pair it
        // gives 0.
        value = value * 16 + unsigned(digit);
    }
    return value;
}

int componentTimes255(CGFloat component)
{
    // Truncation means 0.999 becomes 254 rather than 255.
    return int(std::trunc(component * 255));
}

UIColor replacingHSB(const UIColor& colour, std::optional<CGFloat> saturation, std::optional<CGFloat> brightness)
{
    CGFloat h = 0, s = 0, b = 0, a = 0;
    if (!colour.getHue(&h, &s, &b, &a))
        return colour;
    return UIColor::withHue(h, saturation.value_or(s), brightness.value_or(b), a);
}

// Uniform over 0...2^53 inclusive, by rejection from 64 random bits (no modulo bias).
CGFloat randomUnit()
{
    constexpr std::uint64_t range = (std::uint64_t(1) << 53) + 1;
    // limit is the largest multiple of range not above UINT64_MAX. Accepting only bits below it
    // gives each residue of range the same number of inputs, and the rare draws at or above it are
    // redrawn.
    constexpr std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range);
    for (;;) {
        std::uint64_t bits = 0;
        ssize_t got = getrandom(&bits, sizeof bits, 0);
        // Requires all eight bytes to have been filled, since a short read would leave part of
        // bits at zero.
        QS_CHECK(got == ssize_t(sizeof bits), "getrandom failed");
        if (bits < limit)
            return CGFloat(bits % range) * 0x1p-53;
    }
}

} // namespace

std::optional<UIColor> UIColorWithHex(std::string_view hex)
{
    // Only one leading "#" is dropped; a second one stays and counts toward the length.
    if (!hex.empty() && hex.front() == '#')
        hex.remove_prefix(1);
    auto clusters = Foundation::graphemeClusters(hex);
    std::vector<std::string> characters;
    switch (clusters.size()) {
    // "F0A" becomes F F F F 0 0 A A, which gives alpha 255, red 255, green 0 and blue 170.
    case 3:
        characters = { "F", "F" };
        for (auto cluster : clusters) {
            characters.emplace_back(cluster);
            characters.emplace_back(cluster);
        }
        break;
    case 6:
        characters = { "F", "F" };
        // Six characters get an opaque "FF" alpha in front, so every case reaches the channel loop
        // with exactly eight entries.
        characters.insert(characters.end(), clusters.begin(), clusters.end());
        break;
    case 8:
        characters.assign(clusters.begin(), clusters.end());
        break;
    default:
        return std::nullopt;
    }
    double channels[4];
    for (std::size_t i = 0; i < 4; ++i)
        channels[i] = double(readPair(characters[2 * i] + characters[2 * i + 1]));
    return UIColor(channels[1] / 255.0, channels[2] / 255.0, channels[3] / 255.0, channels[0] / 255.0);
}

std::string hexString(const UIColor& colour)
{
    CGFloat r = 0, g = 0, b = 0, a = 0;
    (void)colour.getRed(&r, &g, &b, &a);
    // Extended components would not fit two digits: keep the text a colour.
    auto digits = [](CGFloat component) { return std::clamp(componentTimes255(component), 0, 255); };
    char text[8];
    // Seven characters plus the terminator fill the eight-byte buffer exactly.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", digits(r), digits(g), digits(b));
    return text;
}

std::optional<RGBAComponents> rgbaComponents(const UIColor& colour)
{
    CGFloat r = 0, g = 0, b = 0, a = 0;
    if (!colour.getRed(&r, &g, &b, &a))
        return std::nullopt;
    return RGBAComponents { componentTimes255(r), componentTimes255(g), componentTimes255(b), componentTimes255(a) };
}

UIColor adjusted(const UIColor& colour, CGFloat amount)
{
    CGFloat r = 0, g = 0, b = 0, a = 0;
    if (!colour.getRed(&r, &g, &b, &a))
        return colour;
    // With the default amount of 30 the step is 0.3, so red 0.8 becomes min(1.1, 1) = 1.
    CGFloat step = amount / 100;
    return UIColor(std::min<CGFloat>(r + step, 1), std::min<CGFloat>(g + step, 1), std::min<CGFloat>(b + step, 1), a);
}

UIColor lighter(const UIColor& colour, CGFloat amount)
{
    return adjusted(colour, std::abs(amount));
}

UIColor darker(const UIColor& colour, CGFloat amount)
{
    return adjusted(colour, -std::abs(amount));
}

UIColor withMinimumSaturation(const UIColor& colour)
{
    return replacingHSB(colour, 0.0, std::nullopt);
}

UIColor withMaximumSaturation(const UIColor& colour)
{
    return replacingHSB(colour, 1.0, std::nullopt);
}

UIColor withMaximumBrightness(const UIColor& colour)
{
    return replacingHSB(colour, std::nullopt, 1.0);
}

UIColor withMinimumBrightness(const UIColor& colour)
{
    return replacingHSB(colour, std::nullopt, 0.0);
}

std::optional<bool> isLight(const UIColor& colour, float threshold)
{
    auto converted = colour.deviceRGBColor();
    if (!converted)
        return std::nullopt;
    // White gives 1000 ÷ 1000 = 1, which is above the default 0.5. A grey of 0.5 gives exactly
    // 0.5, which is not strictly above the threshold, so it reads as not light.
    double brightness = (converted->red * 299 + converted->green * 587 + converted->blue * 114) / 1000;
    return float(brightness) > threshold;
}

std::optional<UIColor> UIColorNamedOrHex(const std::string& text)
{
    // A catalogue name wins over a hex reading of the same text.
    if (auto named = UIColor::named(text))
        return named;
    return UIColorWithHex(text);
}

std::optional<CGColor> UIColorCGColorNamedOrHex(const std::string& text)
{
    if (auto colour = UIColorNamedOrHex(text))
        return colour->cgColor();
    return std::nullopt;
}

std::shared_ptr<UIKit::UIImage> pixelImage(const UIColor& colour)
{
    UIKit::UIGraphicsBeginImageContext({ 1, 1 });
    // Without a current context nothing is filled, but the context is still closed, and the
    // returned image or an empty one is given back.
    if (auto* context = UIKit::UIGraphicsGetCurrentContext()) {
        context->setFillColor(colour.cgColor());
        context->fill(CoreGraphics::CGRect::make(0, 0, 1, 1));
    }
    auto image = UIKit::UIGraphicsGetImageFromCurrentImageContext();
    UIKit::UIGraphicsEndImageContext();
    return image ? image : UIKit::UIImage::create();
}

UIColor UIColorRandom()
{
    auto components = UIColorRandomComponents();
    return UIColor(components[0], components[1], components[2], components[3]);
}

std::array<CGFloat, 4> UIColorRandomComponents()
{
    CGFloat red = randomUnit();
    CGFloat green = randomUnit();
    CGFloat blue = randomUnit();
    return { red, green, blue, 1 };
}

} // namespace Quillscope

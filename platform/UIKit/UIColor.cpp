/*
 * Implements UIColor's factories (from hue, from a CGColor, from a pattern image, from a catalogue
 * name), its component getters and comparison, and the hex parser the catalogue relies on. A
 * colour is a plain value: each factory fills in the kind, four components and, for a pattern, the
 * image. The getters read those back, converting RGB to HSB or to a white level when asked. Named
 * colours go through a process-wide cache of catalogues keyed by bundle resource path, filled on
 * first lookup by reading Colors.json and passing each entry through parseHexColour.
 */
#include "UIKit/UIColor.h"
#include "Foundation/HexDigit.h"

#include "Foundation/Bundle.h"
#include "Foundation/Console.h"
#include "Foundation/JSONSerialization.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace UIKit {

namespace {

// Limits a value to 0...1; applied to HSB inputs and to device-RGB output, never to the stored RGB
// components.
CGFloat clamped(CGFloat value)
{
    return std::clamp<CGFloat>(value, 0, 1);
}

using Catalogue = std::map<std::string, UIColor>;

// Yields an empty catalogue when Colors.json is missing (silently) or is not a JSON object
// (logged); entries that are not strings or fail parseHexColour are logged and skipped, so one bad
// entry leaves the rest usable.
Catalogue readCatalogue(const std::filesystem::path& folder)
{
    Catalogue catalogue;
    std::ifstream file(folder / "Colors.json", std::ios::binary);
    if (!file)
        return catalogue;
    std::string text { std::istreambuf_iterator<char>(file), {} };
    auto parsed = Foundation::JSONSerialization::jsonObject(text);
    const Foundation::Value::Dictionary* entries = parsed ? parsed.value().asDictionary() : nullptr;
    if (!entries) {
        Foundation::systemLog("UIColor: the colour catalogue " + (folder / "Colors.json").string() + " is not a JSON object");
        return catalogue;
    }
    for (auto& [name, value] : *entries) {
        std::optional<UIColor> colour;
        if (auto* hex = value.asString())
            colour = parseHexColour(*hex);
        if (colour)
            catalogue.emplace(name, *colour);
        else
            Foundation::systemLog("UIColor: colour \"" + name + "\" in the catalogue is not #RRGGBB or #RRGGBBAA");
    }
    return catalogue;
}

} // namespace

UIColor UIColor::withHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha)
{
    hue = clamped(hue);
    saturation = clamped(saturation);
    brightness = clamped(brightness);
    // Mapping hue 1 to sector 0 makes it equal hue 0 and keeps index within 0...5; for example hue
    // 0.5 gives sector 3, index 3, fraction 0.
    CGFloat sector = hue >= 1 ? 0 : hue * 6;
    int index = int(std::floor(sector));
    CGFloat fraction = sector - index;
    // p, q and t are a channel at its floor, falling and rising across the sector; with saturation
    // 1, brightness 1 and hue 0.5, p is 0 and q is 1, so case 3 returns (0, 1, 1).
    CGFloat p = brightness * (1 - saturation);
    CGFloat q = brightness * (1 - saturation * fraction);
    CGFloat t = brightness * (1 - saturation * (1 - fraction));
    switch (index) {
    case 0:
        return { brightness, t, p, alpha };
    case 1:
        return { q, brightness, p, alpha };
    case 2:
        return { p, brightness, t, alpha };
    case 3:
        return { p, q, brightness, alpha };
    case 4:
        return { t, p, brightness, alpha };
    // Only index 5 reaches this case.
    default:
        return { brightness, p, q, alpha };
    }
}

UIColor UIColor::withCGColor(const CGColor& colour)
{
    return { colour.red, colour.green, colour.blue, colour.alpha };
}

UIColor UIColor::withPatternImage(std::shared_ptr<const UIImage> image)
{
    // RGB stays 0 and alpha is 1; kind Pattern makes every getter answer false and deviceRGBColor
    // empty.
    UIColor colour;
    colour.m_kind = Kind::Pattern;
    colour.m_alpha = 1;
    colour.m_pattern = std::move(image);
    return colour;
}

std::optional<UIColor> UIColor::named(const std::string& name)
{
    return named(name, Foundation::Bundle::main());
}

std::optional<UIColor> UIColor::named(const std::string& name, const Foundation::Bundle& bundle)
{
    // Keyed by resourcePath, and a bundle without a catalogue caches an empty one, so each path's
    // file is read at most once for the life of the process; the mutex covers both the lookup and
    // the insertion.
    static std::mutex mutex;
    static std::map<std::filesystem::path, Catalogue> catalogues;
    std::lock_guard lock(mutex);
    auto it = catalogues.find(bundle.resourcePath());
    if (it == catalogues.end())
        it = catalogues.emplace(bundle.resourcePath(), readCatalogue(bundle.resourcePath())).first;
    auto found = it->second.find(name);
    if (found == it->second.end())
        return std::nullopt;
    return found->second;
}

bool UIColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const
{
    if (m_kind == Kind::Pattern)
        return false;
    if (red)
        *red = m_red;
    if (green)
        *green = m_green;
    if (blue)
        *blue = m_blue;
    if (alpha)
        *alpha = m_alpha;
    return true;
}

bool UIColor::getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const
{
    if (m_kind == Kind::Pattern)
        return false;
    // For (1, 0.5, 0): maximum 1, minimum 0, delta 1; red is the maximum, so h = 0.5, then 0.5 / 6
    // ≈ 0.083, with saturation 1 and brightness 1.
    CGFloat maximum = std::max({ m_red, m_green, m_blue });
    CGFloat minimum = std::min({ m_red, m_green, m_blue });
    CGFloat delta = maximum - minimum;
    CGFloat h = 0;
    // A grey (delta 0) keeps hue 0; when two channels tie for the maximum, red is tested first,
    // then green.
    if (delta != 0) {
        if (maximum == m_red)
            h = (m_green - m_blue) / delta;
        else if (maximum == m_green)
            h = 2 + (m_blue - m_red) / delta;
        else
            h = 4 + (m_red - m_green) / delta;
        h /= 6;
        // A red maximum with blue above green gives a negative h, e.g. (1, 0, 0.5) gives -0.5 / 6,
        // wrapped to ≈ 0.917.
        if (h < 0)
            h += 1;
    }
    if (hue)
        *hue = h;
    if (saturation)
        *saturation = maximum != 0 ? delta / maximum : 0;
    if (brightness)
        *brightness = maximum;
    if (alpha)
        *alpha = m_alpha;
    return true;
}

bool UIColor::getWhite(CGFloat* white, CGFloat* alpha) const
{
    if (m_kind == Kind::Pattern)
        return false;
    if (white)
        *white = m_kind == Kind::Grey ? m_red : 0.299 * m_red + 0.587 * m_green + 0.114 * m_blue;
    if (alpha)
        *alpha = m_alpha;
    return true;
}

UIColor UIColor::withAlphaComponent(CGFloat alpha) const
{
    UIColor colour = *this;
    // Alpha is stored unclamped; kind and pattern image are kept.
    colour.m_alpha = alpha;
    return colour;
}

bool UIColor::operator==(const UIColor& other) const
{
    if (m_kind == Kind::Pattern || other.m_kind == Kind::Pattern)
        return m_kind == other.m_kind && m_pattern == other.m_pattern;
    // Kind is not compared, so withWhite(0.5, 1) equals UIColor(0.5, 0.5, 0.5, 1); the comparison
    // is exact on floating-point values.
    return m_red == other.m_red && m_green == other.m_green && m_blue == other.m_blue && m_alpha == other.m_alpha;
}

CGColor UIColor::cgColor() const
{
    // A pattern colour becomes transparent black, (0, 0, 0, 0).
    return deviceRGBColor().value_or(CGColor { 0, 0, 0, 0 });
}

std::optional<CGColor> UIColor::deviceRGBColor() const
{
    if (m_kind == Kind::Pattern)
        return std::nullopt;
    return CGColor { clamped(m_red), clamped(m_green), clamped(m_blue), clamped(m_alpha) };
}

std::optional<UIColor> parseHexColour(std::string_view text)
{
    // The length test runs before text[0], so empty text is rejected without indexing.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return std::nullopt;
    CGFloat channels[4] = { 0, 0, 0, 1 };
    // i visits the odd positions 1, 3, 5 (and 7); since the length is odd, text[i + 1] is always
    // in range. A seven-character string leaves alpha at 1, e.g. "#FF8000" gives 1, 128/255 ≈
    // 0.502, 0, 1.
    for (std::size_t i = 1, channel = 0; i < text.size(); i += 2, ++channel) {
        int high = Foundation::hexDigitValue(text[i]), low = Foundation::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[channel] = (high * 16 + low) / 255.0;
    }
    return UIColor(channels[0], channels[1], channels[2], channels[3]);
}

} // namespace UIKit

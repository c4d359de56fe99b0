// UIColor: an immutable colour, held by value. std::optional<UIColor> stands
// for a nullable colour.
//
// Three kinds, as the platform has them: RGB colours in the extended sRGB
// space (components are not clamped, so values below 0 or above 1 are kept),
// grey colours (a white level), and pattern colours (an image tiled as paint).
// RGB and grey colours give RGB, HSB and white components; a pattern colour
// gives none of them and its getters answer false, leaving their outputs as
// they were. cgColor() is the colour's device-RGB CGColor, each component
// clamped to 0...1; deviceRGBColor() is the same conversion as an optional,
// empty for a pattern colour, which has no single colour to convert.
//
// Named colours come from the bundle's colour catalogue, Colors.json: an object
// mapping each name to "#RRGGBB" or "#RRGGBBAA". Thread-safe.
#pragma once

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Foundation {
class Bundle;
}

namespace UIKit {

using CoreGraphics::CGColor;
using CoreGraphics::CGFloat;

class UIImage;

class UIColor {
public:
    enum class Kind { RGB, Grey, Pattern };

    UIColor() = default;
    UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha) { }

    static UIColor white() { return withWhite(1, 1); }
    static UIColor black() { return withWhite(0, 1); }
    static UIColor clear() { return withWhite(0, 0); }
    // The system's semantic colours, in the light appearance (the only one here).
    static UIColor systemBackground() { return white(); }
    static UIColor systemBlue() { return UIColor(0, 122 / 255.0, 1, 1); }
    static UIColor systemGray() { return UIColor(142 / 255.0, 142 / 255.0, 147 / 255.0, 1); }

    static UIColor withWhite(CGFloat white, CGFloat alpha)
    {
        UIColor colour(white, white, white, alpha);
        colour.m_kind = Kind::Grey;
        return colour;
    }
    // Hue, saturation and brightness are each clamped to 0...1; hue 1 is hue 0.
    static UIColor withHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha);
    static UIColor withCGColor(const CGColor&);
    static UIColor withPatternImage(std::shared_ptr<const UIImage>);

    // colorNamed: the colour catalogue of the main bundle, or of the given one.
    static std::optional<UIColor> named(const std::string& name);
    static std::optional<UIColor> named(const std::string& name, const Foundation::Bundle&);

    Kind kind() const { return m_kind; }
    // Raw components (0 for a pattern colour).
    CGFloat red() const { return m_red; }
    CGFloat green() const { return m_green; }
    CGFloat blue() const { return m_blue; }
    CGFloat alpha() const { return m_alpha; }
    const std::shared_ptr<const UIImage>& patternImage() const { return m_pattern; }

    // getRed:green:blue:alpha:, getHue:saturation:brightness:alpha:,
    // getWhite:alpha:. Null outputs are skipped. False for a pattern colour.
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    bool getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const;
    bool getWhite(CGFloat* white, CGFloat* alpha) const;

    UIColor withAlphaComponent(CGFloat alpha) const;
    // Makes this the fill colour of the current image context (UIGraphics.h;
    // nothing without one). Defined in UIGraphics.cpp.
    void setFill() const;

    CGColor cgColor() const;
    std::optional<CGColor> deviceRGBColor() const;

    // Same components (RGB and grey colours alike), or the same pattern image.
    bool operator==(const UIColor&) const;

private:
    Kind m_kind { Kind::RGB };
    CGFloat m_red { 0 }, m_green { 0 }, m_blue { 0 }, m_alpha { 0 };
    std::shared_ptr<const UIImage> m_pattern;
};

// "#RRGGBB" or "#RRGGBBAA", digits in either case: how the colour catalogue
// and nibs write a colour. Nullopt for any other text.
std::optional<UIColor> parseHexColour(std::string_view text);

} // namespace UIKit

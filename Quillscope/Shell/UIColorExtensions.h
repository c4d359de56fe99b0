// The app's colour helpers on UIColor: colours from hex texts, hex and integer
// forms, lighter/darker and saturation/brightness variants, a lightness test,
// lookup by asset name or hex text, a one-pixel image and random colours.
//
// Every function takes its colour by value and returns a new value; none has
// state. UIColor's own members are written as free functions taking the colour
// first; the type-level ones are prefixed with UIColor. Thread-safe, except
// pixelImage, which opens an image context on the calling thread.
#pragma once

#include "UIKit/UIColor.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace UIKit {
class UIImage;
}

namespace Quillscope {

using UIKit::CGColor;
using UIKit::CGFloat;
using UIKit::UIColor;

// UIColor(hex:): "RGB", "RRGGBB" or "AARRGGBB", with or without one leading
// "#", counted in user-perceived characters. Each pair reads its leading hex
// digits (either case); a pair that does not start with one reads 0. Any
// other length gives none.
std::optional<UIColor> UIColorWithHex(std::string_view hex);

// "#RRGGBB", upper case; each component × 255 truncated toward zero and kept
// within 00...FF. "#000000" when the colour has no RGB components.
std::string hexString(const UIColor&);

struct RGBAComponents {
    int red, green, blue, alpha;
    bool operator==(const RGBAComponents&) const = default;
};
// Each component × 255, truncated toward zero; none without RGB components.
std::optional<RGBAComponents> rgbaComponents(const UIColor&);

// Adds amount ÷ 100 to red, green and blue, capping each at 1 (there is no
// lower cap); alpha is kept. The colour itself when it has no RGB components.
UIColor adjusted(const UIColor&, CGFloat amount);
UIColor lighter(const UIColor&, CGFloat amount = 30); // by |amount|
UIColor darker(const UIColor&, CGFloat amount = 30);  // by -|amount|

// One of hue, saturation, brightness replaced; the colour itself when it has no HSB components.
UIColor withMinimumSaturation(const UIColor&);
UIColor withMaximumSaturation(const UIColor&);
UIColor withMaximumBrightness(const UIColor&);
UIColor withMinimumBrightness(const UIColor&);

// Perceived brightness (red × 299 + green × 587 + blue × 114) ÷ 1000 in device
// RGB, strictly above the threshold; none when the colour cannot be converted.
std::optional<bool> isLight(const UIColor&, float threshold = 0.5f);

// The named colour from the main bundle's catalogue, else the hex colour, else none.
std::optional<UIColor> UIColorNamedOrHex(const std::string& text);
std::optional<CGColor> UIColorCGColorNamedOrHex(const std::string& text);

// A 1 × 1 image (scale 1) filled with the colour.
std::shared_ptr<UIKit::UIImage> pixelImage(const UIColor&);

// Red, green and blue each uniform over [0, 1] from the system's random
// generator (k × 2^-53 for a uniform k in 0...2^53), alpha 1.
UIColor UIColorRandom();
std::array<CGFloat, 4> UIColorRandomComponents();

} // namespace Quillscope

// The app's hex colours for SwiftUI: Color(hex:) → ColorWithHex(text).
//
// Unlike UIColorWithHex (UIColorExtensions.h) it never fails: the text is
// trimmed of everything but letters and digits at both ends, a hex number is
// read from its start as Foundation's scanner does (an optional 0x, digits in
// either case, up to the first other character; 0 when none), and the
// trimmed text's length in characters decides the layout: 3 (RGB, each digit
// × 17), 6 (RRGGBB) or 8 (AARRGGBB); any other length is opaque black. The
// colour is in the sRGB space. Thread-safe.
#pragma once

#include "SwiftUI/View.h"

#include <string_view>

namespace Quillscope {

SwiftUI::Color ColorWithHex(std::string_view hex);

} // namespace Quillscope

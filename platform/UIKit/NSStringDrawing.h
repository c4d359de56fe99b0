// Measuring and drawing one line of text in a font, on pango.
//
// Text is laid out on a single line (line breaks show as spaces are not
// special: a newline starts no new line here), measured in points and drawn
// with its line box's top at the rectangle's top, horizontally aligned within
// the rectangle. Text wider than the rectangle is cut with an ellipsis at the
// end when asked, and always clipped to the rectangle. Any thread, one
// context at a time.
#pragma once

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGContext.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIFont.h"

#include <string>

namespace UIKit {

enum class NSTextAlignment { left, center, right, justified, natural };
enum class NSLineBreakMode { byWordWrapping, byCharWrapping, byClipping, byTruncatingHead, byTruncatingTail, byTruncatingMiddle };

// The size of the text on one line: its advance width and the font's line height.
CGSize sizeOfText(const std::string& text, const UIFont&);

void drawText(CoreGraphics::CGContext&, const std::string& text, const UIFont&, CoreGraphics::CGColor, CGRect rect, NSTextAlignment,
    NSLineBreakMode = NSLineBreakMode::byTruncatingTail);

} // namespace UIKit

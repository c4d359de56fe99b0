// Measuring and drawing text in a font, on pango: one line, or wrapped
// into lines (the wrapped functions, for SwiftUI's Text).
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

// Wrapped text: lines no wider than `width` (infinity: no limit), broken
// between words (never at a no-break space; a word wider than the line is
// broken between characters); "\n" starts a new line. The size is the widest
// line by the lines' total height.
CGSize sizeOfWrappedText(const std::string& text, const UIFont&, CGFloat width);
// Draws wrapped text from the rectangle's top, each line aligned within the
// rectangle's width, clipped to the rectangle.
class NSAttributedString;

// Attributed text (runs with their own colours and fonts, inline images),
// wrapped at `width` into at most `maxLines` lines (0: no limit; the last
// line cut with an ellipsis). The size is pango's: the widest line and the
// lines' full height, attachments included. Unset run attributes take
// `font` and `color`.
CGSize sizeOfAttributedText(const NSAttributedString&, const UIFont& font, CGFloat width, long maxLines = 0);
void drawAttributedText(CoreGraphics::CGContext&, const NSAttributedString&, const UIFont& font, CoreGraphics::CGColor color, CGRect rect,
    NSTextAlignment, long maxLines = 0);

void drawWrappedText(CoreGraphics::CGContext&, const std::string& text, const UIFont&, CoreGraphics::CGColor, CGRect rect, NSTextAlignment);

} // namespace UIKit

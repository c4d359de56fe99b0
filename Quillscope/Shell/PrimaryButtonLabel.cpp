/*
 * Lays out the primary button's label as styled text over a filled rounded rectangle.
 */
#include "Shell/PrimaryButtonLabel.h"

#include "Foundation/UnicodeText.h"
#include "Shell/ColorExtensions.h"
#include "SwiftUI/Shapes.h"
#include "SwiftUI/Text.h"

#include <limits>

namespace Quillscope {

SwiftUI::View PrimaryButtonLabel::body() const
{
    using namespace SwiftUI;
    // The background comes after both frames, so the rounded bar fills the full-width, 54-point
    // frame rather than hugging the text.
    return Text(Foundation::uppercased(title))
        .foregroundColor(isEnabled ? Color::white() : ColorWithHex("#879ABE"))
        .font(Font::system(21, Font::Weight::bold, Font::Design::defaultDesign))
        .frameMaxWidth(std::numeric_limits<CGFloat>::infinity(), Alignment::center)
        .frame(std::nullopt, 54, Alignment::center)
        .background(Alignment::center,
            RoundedRectangle(CGSize { 20, 20 }, RoundedCornerStyle::continuous).fill(ColorWithHex("#0075FF").opacity(isEnabled ? 1.0 : 0.5)));
}

} // namespace Quillscope

// What a text field looks like: its text or placeholder, and while editing
// the caret where the selection is, and the selection's tint.
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIViewRendering.h"
#include "WidgetsTestSupport.h"

#include <cmath>

using namespace UIKit;

namespace {

class TextFieldDrawingTest : public QuillTesting::QuillTest {
protected:
    // Renders at scale 1 so that one pixel column equals one point. This lets caret columns be
    // compared directly with text widths measured in points.
    CoreGraphics::CGImageRef draw(UITextField& field)
    {
        auto format = UIGraphicsImageRendererFormat::defaultFormat();
        format.scale = 1;
        auto renderer = UIGraphicsImageRenderer::create(field.bounds().size, format);
        auto image = renderer->image([&](auto& context) { renderInContext(field, context.cgContext()); });
        return image->cgImage();
    }

    // Columns that hold a pixel of the given kind, on the field's middle row.
    static std::vector<std::size_t> columns(const CoreGraphics::CGImage& image, const std::function<bool(CoreGraphics::RGBA8)>& kind)
    {
        std::vector<std::size_t> found;
        for (std::size_t x = 0; x < image.width(); ++x) {
            if (kind(image.pixelAt(x, image.height() / 2)))
                found.push_back(x);
        }
        return found;
    }

    // These thresholds pick out a saturated blue with some green, which the caret has and dark
    // text does not. isInk accepts only dark, mostly opaque pixels.
    static bool isCaretBlue(CoreGraphics::RGBA8 p) { return p.b > 200 && p.r < 60 && p.g > 90 && p.g < 160 && p.a > 200; }
    static bool isInk(CoreGraphics::RGBA8 p) { return p.a > 100 && p.r < 128 && p.g < 128 && p.b < 128; }

    // Each test adds its field to this shown window before making the field first responder.
    std::shared_ptr<UIWindow> window = WidgetsTesting::showInWindow(UIViewController::create());
};

TEST_F(TextFieldDrawingTest, TheCaretStandsAfterTheSelectedTextAndOnlyWhileEditing)
{
    auto field = UITextField::create(CGRect::make(0, 0, 300, 34));
    window->addSubview(field);
    field->setText("Example");
    auto image = draw(*field);
    EXPECT_FALSE(columns(*image, isInk).empty());
    // The field is not editing, so it shows its text and no caret.
    EXPECT_TRUE(columns(*image, isCaretBlue).empty());

    field->becomeFirstResponder();
    // {3, 0} is an empty selection after "Exa". The caret's first column must lie within 1.5
    // points of the width of "Exa" in the 17-point system font, and the caret may be at most 3
    // columns wide.
    field->setSelectedRange({ 3, 0 });
    image = draw(*field);
    auto caret = columns(*image, isCaretBlue);
    ASSERT_FALSE(caret.empty());
    auto expected = sizeOfText("Exa", *UIFont::systemFont(17)).width;
    EXPECT_NEAR(double(caret.front()), expected, 1.5);
    EXPECT_LE(caret.size(), 3u);

    // A selection shows as a tint and no caret.
    field->setSelectedRange({ 0, 3 });
    image = draw(*field);
    EXPECT_TRUE(columns(*image, isCaretBlue).empty());
    auto tinted = columns(*image, [](CoreGraphics::RGBA8 p) { return p.b > p.r + 40 && p.a > 30; });
    EXPECT_FALSE(tinted.empty());
    EXPECT_LT(double(tinted.back()), expected + 1.5);
}

TEST_F(TextFieldDrawingTest, AnEmptyFieldShowsItsPlaceholderAndALongTextKeepsTheCaretInView)
{
    auto field = UITextField::create(CGRect::make(0, 0, 120, 34));
    window->addSubview(field);
    field->setPlaceholder("Search");
    auto image = draw(*field);
    // Any pixel that is not nearly transparent counts, which shows that the placeholder was drawn.
    EXPECT_FALSE(columns(*image, [](CoreGraphics::RGBA8 p) { return p.a > 20; }).empty());

    field->becomeFirstResponder();
    // The text is much wider than the 120-point field. The caret must still land between columns
    // 100 and 120, near the field's right edge.
    field->typeText("a rather long address that cannot fit");
    image = draw(*field);
    auto caret = columns(*image, isCaretBlue);
    ASSERT_FALSE(caret.empty());
    EXPECT_GT(caret.front(), 100u);
    EXPECT_LT(caret.back(), 120u);
}

} // namespace

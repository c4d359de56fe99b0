/*
 * Renders Text as a leaf view. TextNode reads the font, the foreground colour and the multiline
 * alignment from the environment on each configure, and hands them with its string to a TextView.
 * The TextView then measures, draws and reports the wrapped text through UIKit's string drawing. A
 * missing font falls back to the body font, and a missing colour to black.
 */
#include "SwiftUI/Text.h"

#include "SwiftUI/ViewNodes.h"
#include "UIKit/NSStringDrawing.h"

#include <cmath>

namespace SwiftUI {

namespace {

class TextView final : public HostedView {
public:
    static std::shared_ptr<TextView> create() { return std::shared_ptr<TextView>(new TextView); }

    void configure(std::string text, std::shared_ptr<UIKit::UIFont> font, UIKit::UIColor color, TextAlignment alignment)
    {
        m_text = std::move(text);
        m_font = std::move(font);
        m_color = color;
        m_alignment = alignment;
    }

    CGSize sizeThatFits(CGSize proposal) const override
    {
        // Measures the text wrapped to the proposed width.
        auto size = UIKit::sizeOfWrappedText(m_text, *m_font, proposal.width);
        // Round up so that the drawn lines are never cut by a fraction.
        return { std::ceil(size.width), std::ceil(size.height) };
    }

    void draw(CoreGraphics::CGContext& context, CGRect) override
    {
        // Leading maps to left and trailing to right; any other value also falls back to left.
        auto alignment = m_alignment == TextAlignment::center ? UIKit::NSTextAlignment::center
            : m_alignment == TextAlignment::trailing          ? UIKit::NSTextAlignment::right
                                                              : UIKit::NSTextAlignment::left;
        UIKit::drawWrappedText(context, m_text, *m_font, m_color.cgColor(), bounds(), alignment);
    }

    void automationProperties(Foundation::Value::Dictionary& into) const override
    {
        HostedView::automationProperties(into);
        into["text"] = m_text;
        // Example: a 17-point bold font reads as its family name followed by "17 bold". The int
        // cast truncates fractional sizes, so 17.5 reads 17, and weights other than bold add
        // nothing.
        into["font"] = m_font->familyName() + " " + std::to_string(int(m_font->pointSize())) + (m_font->weight() == UIKit::UIFontWeight::bold ? " bold" : "");
        into["textColor"] = UIKit::hexDescription(m_color);
    }

private:
    TextView() : HostedView(CGRect::zero()) { }

    std::string m_text;
    std::shared_ptr<UIKit::UIFont> m_font;
    UIKit::UIColor m_color { UIKit::UIColor::black() };
    TextAlignment m_alignment { TextAlignment::leading };
};

struct TextNode final : Detail::LeafNode<TextView> {
    std::string text;
    std::shared_ptr<TextView> makeLeaf() const override { return TextView::create(); }
    void configure(TextView& view, const Environment& environment) const override
    {
        // The font is resolved to a UIKit font on each configure, so a change in the environment
        // reaches the view at the next render.
        view.configure(text, environment.font.value_or(Font::body()).uiFont(), environment.foregroundColor.value_or(UIKit::UIColor::black()),
            environment.multilineTextAlignment);
    }
};

} // namespace

Text::Text(std::string verbatim)
    : View([&] {
        auto node = std::make_shared<TextNode>();
        node->text = std::move(verbatim);
        return std::shared_ptr<const Node>(std::move(node));
    }())
{
}

} // namespace SwiftUI

/*
 * Lays out one page's title and subtitle at 24 points bold and 16 points regular, centred, over a
 * white panel, at the bottom of the available height.
 */
#include "Onboarding/OnboardingPageView.h"

#include "SwiftUI/Shapes.h"
#include "SwiftUI/Text.h"
#include "SwiftUI/VStack.h"

namespace Quillscope {

SwiftUI::View OnboardingPageView::body() const
{
    using namespace SwiftUI;
    // The panel is a 60-point gradient, from transparent to white, above solid white. The negative
    // vertical padding makes it taller than the texts it backs, so the fade starts above the
    // title.
    auto panel = VStack(HorizontalAlignment::center, 0, {
                     LinearGradient({ Color::white().opacity(0), Color::white() }, UnitPoint::top(), UnitPoint::bottom()).frame(std::nullopt, 60),
                     Color::white(),
                 })
                     .padding(EdgeSet::vertical(), -20);
    auto texts = VStack(HorizontalAlignment::center, 10, {
                     Text(page.title())
                         .font(Font::system(24, Font::Weight::bold, Font::Design::defaultDesign))
                         .multilineTextAlignment(TextAlignment::center)
                         .layoutPriority(1),
                     Text(page.subtitle())
                         .font(Font::system(16, Font::Weight::regular, Font::Design::defaultDesign))
                         .multilineTextAlignment(TextAlignment::center)
                         .layoutPriority(1),
                 })
                     .foregroundColor(Color::black())
                     .padding(EdgeSet::horizontal(), 16)
                     .background(Alignment::center, panel);
    return VStack(HorizontalAlignment::center, 0, { Spacer(), texts });
}

} // namespace Quillscope

// SwiftUI's hex colours and the primary button's label built on them.
#include "Shell/ColorExtensions.h"
#include "Shell/PrimaryButtonLabel.h"

#include "SwiftUI/UIHostingController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

#include "QuillTest.h"

#include <cmath>

using namespace Quillscope;

namespace {

// Each case pairs an input with its expected 8-bit components, so odd inputs (five characters, a
// "0x" prefix, a non-hex letter, a non-ASCII letter) fix what ColorWithHex gives back; the test
// never checks for a failure. In "#0075FF" the leading "#" is dropped and six digits remain,
// giving red 0, green 0x75 = 117, blue 0xFF = 255 and full alpha.
TEST(ColorWithHex, ReadsTheTrimmedTextByItsLengthAndNeverFails)
{
    // The expected components are integers from 0 to 255, matching the scaled and rounded values
    // read back below.
    struct Case {
        std::string text;
        int red, green, blue, alpha;
    };
    for (auto& c : std::vector<Case> {
             { "#0075FF", 0, 0x75, 0xFF, 255 },
             { "#879ABE", 135, 154, 190, 255 },
             { "fff", 255, 255, 255, 255 },
             { "#FFF", 255, 255, 255, 255 },
             { "80FF0000", 255, 0, 0, 128 },
             { "#12345", 0, 0, 0, 255 },         // five characters: black
             { "  #0075FF  ", 0, 0x75, 0xFF, 255 }, // spaces and "#" at the ends are trimmed
             { "0x0075FF", 0, 0x75, 0xFF, 0 },   // eight characters; the scanner skips 0x
             { "12G456", 0, 0, 0x12, 255 },      // the scan stops at G
             { "", 0, 0, 0, 255 },
             { "GGG", 0, 0, 0, 255 },
             { "GGGGGGGG", 0, 0, 0, 0 },         // nothing scanned: transparent black
             { "#ÀBC", 0, 0, 0, 255 },           // three characters, no hex digit at the start
         }) {
        // Components come back as fractions of 1, so each is multiplied by 255 and rounded before
        // the integer comparison; 0x75 / 255 ≈ 0.4588, and that times 255 rounds back to 117.
        // Streaming c.text names the failing input.
        auto color = ColorWithHex(c.text).uiColor();
        EXPECT_EQ(std::lround(color.red() * 255), c.red) << c.text;
        EXPECT_EQ(std::lround(color.green() * 255), c.green) << c.text;
        EXPECT_EQ(std::lround(color.blue() * 255), c.blue) << c.text;
        EXPECT_EQ(std::lround(color.alpha() * 255), c.alpha) << c.text;
    }
}

class PrimaryButtonLabelTest : public QuillTesting::QuillTest { };

TEST_F(PrimaryButtonLabelTest, ShowsTheTitleInCapitalsOnABarAsWideAsItsContainer)
{
    // Both states run because only the text colour and the bar's fill are expected to differ
    // between them.
    for (bool enabled : { true, false }) {
        auto window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        window->setRootViewController(SwiftUI::UIHostingController<PrimaryButtonLabel>::create(PrimaryButtonLabel { "Continue", enabled }));
        window->makeKeyAndVisible();
        // advance(0) runs before the tree is read, so the frames measured are those the hosted
        // view has after the window is shown.
        advance(0);
        Foundation::Value::Dictionary text, bar;
        // Depth-first walk of the whole tree; the last view with a "text" property and the last
        // with a "shape" property are kept. Sizes are converted into window coordinates so the bar
        // can be compared with the window's width.
        std::function<void(const std::shared_ptr<UIKit::UIView>&)> visit = [&](const std::shared_ptr<UIKit::UIView>& view) {
            Foundation::Value::Dictionary properties;
            view->automationProperties(properties);
            properties["frameInWindow"] = Foundation::Value::Array { view->convertRectTo(view->bounds(), window.get()).size.width,
                view->convertRectTo(view->bounds(), window.get()).size.height };
            if (properties.count("text"))
                text = properties;
            if (properties.count("shape"))
                bar = properties;
            for (auto& subview : view->subviews())
                visit(subview);
        };
        visit(window);
        // The title is passed as "Continue" and must come out in capitals.
        EXPECT_EQ(text["text"], Foundation::Value("CONTINUE"));
        EXPECT_EQ(text["font"], Foundation::Value("DejaVu Sans 21 bold"));
        EXPECT_EQ(text["textColor"], Foundation::Value(enabled ? "#FFFFFFFF" : "#879ABEFF"));
        // The bar's width of 390 matches the window's width, which comes from the main screen's
        // bounds here.
        EXPECT_EQ(bar["frameInWindow"], (Foundation::Value(Foundation::Value::Array { 390.0, 54.0 })));
        EXPECT_EQ(bar["cornerStyle"], Foundation::Value("continuous"));
        // Disabled keeps the same blue and drops its alpha to 0x80, which is 128 / 255 or about
        // half; the text instead turns #879ABE.
        EXPECT_EQ(bar["fill"], Foundation::Value(enabled ? "#0075FFFF" : "#0075FF80"));
    }
}

} // namespace

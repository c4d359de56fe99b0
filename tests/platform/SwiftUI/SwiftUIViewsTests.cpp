// The views the onboarding pages are built from: text wrapping, stacks with
// spacers and priorities, frames, padding and backgrounds, buttons, and
// re-rendering when observed state changes (identity, transitions,
// representables).
#include "Combine/ObservableObject.h"
#include "Combine/Published.h"
#include "SwiftUI/Animation.h"
#include "SwiftUI/Button.h"
#include "SwiftUI/EnvironmentObject.h"
#include "SwiftUI/Shapes.h"
#include "SwiftUI/Text.h"
#include "SwiftUI/UIHostingController.h"
#include "SwiftUI/UIViewRepresentable.h"
#include "SwiftUI/VStack.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewRendering.h"
#include "UIKit/UIWindow.h"

#include "QuillTest.h"

using namespace SwiftUI;
using UIKit::UIView;

namespace {

// host() builds a new window on each call, replacing m_window, then makes it key and visible. It
// turns the loop once so layout runs before any query. It returns the root view as a HostingView,
// or null if the cast fails. frameOf and viewWith then look only inside the current window.
class SwiftUIViewsTest : public QuillTesting::QuillTest {
protected:
    std::shared_ptr<HostingView> host(const View& content)
    {
        m_window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        m_window->setRootViewController(UIHostingController<View>::create(content));
        m_window->makeKeyAndVisible();
        // Layout and rendering happen on a loop turn. Without this, frames and automation
        // properties would not yet reflect `content`.
        advance(0);
        return std::dynamic_pointer_cast<HostingView>(m_window->rootViewController()->view());
    }
    CGRect frameOf(const std::shared_ptr<UIView>& view) const { return view->convertRectTo(view->bounds(), m_window.get()); }

    // Views whose dump shows `text`, in tree order.
    static void find(const std::shared_ptr<UIView>& root, const std::string& key, const std::string& value, std::vector<std::shared_ptr<UIView>>& into)
    {
        Foundation::Value::Dictionary properties;
        root->automationProperties(properties);
        // Only an exact Value match on the key counts. Views without the key are skipped, but
        // their subviews are still searched, depth first.
        if (auto it = properties.find(key); it != properties.end() && it->second == Foundation::Value(value))
            into.push_back(root);
        for (auto& subview : root->subviews())
            find(subview, key, value, into);
    }
    // Searches from the window in pre-order and returns the first view whose property matches, or
    // null if none does.
    std::shared_ptr<UIView> viewWith(const std::string& key, const std::string& value)
    {
        std::vector<std::shared_ptr<UIView>> found;
        find(m_window, key, value, found);
        return found.empty() ? nullptr : found.front();
    }

    std::shared_ptr<UIKit::UIWindow> m_window;
};

TEST_F(SwiftUIViewsTest, TextWrapsBetweenWordsButNeverAtANoBreakSpace)
{
    auto font = UIKit::UIFont::systemFont(16);
    double line = font->lineHeight();
    struct Case {
        std::string text;
        CGFloat width;
        int lines;
    };
    // Expected height is lines times the font's line height. An explicit newline gives two lines
    // even at width 1000, and narrow widths force word breaks.
    for (auto& c : std::vector<Case> {
             { "Learn and Write,\nSeamlessly", 1000, 2 },
             { "one two three four five six seven eight", 120, 3 },
             { "aaaa bbbb cccc", 90, 2 },
         }) {
        auto size = UIKit::sizeOfWrappedText(c.text, *font, c.width);
        EXPECT_NEAR(size.height, c.lines * line, 0.01) << c.text;
        EXPECT_LE(size.width, c.width) << c.text;
    }
    // The no-break spaces keep "sites without PiP." on one line whenever it fits.
    auto together = UIKit::sizeOfWrappedText("on sites\u00A0without\u00A0PiP.", *font, UIKit::sizeOfText("sites without PiP.", *font).width + 1);
    EXPECT_NEAR(together.height, 2 * line, 0.01);
}

TEST_F(SwiftUIViewsTest, AStackWithASpacerPushesItsTextToTheBottomAndAFrameCapsTheWidth)
{
    // Safe area of the 390 x 844 screen: y 47 to 810.
    host(VStack(HorizontalAlignment::center, 0, {
                     Spacer(),
                     VStack(HorizontalAlignment::center, 10, { Text("Title").font(Font::system(24, Font::Weight::bold)), Text("Subtitle") })
                         .padding(EdgeSet::horizontal(), 16),
                 })
            .frameMaxWidth(500));
    auto title = viewWith("text", "Title");
    auto subtitle = viewWith("text", "Subtitle");
    ASSERT_TRUE(title && subtitle);
    auto titleFrame = frameOf(title), subtitleFrame = frameOf(subtitle);
    // 810 is the bottom of the safe area, so the spacer has absorbed all free height above the
    // text stack.
    EXPECT_NEAR(subtitleFrame.maxY(), 810, 0.01) << "the spacer takes everything above";
    EXPECT_NEAR(subtitleFrame.minY() - titleFrame.maxY(), 10, 0.01);
    // 195 is half of the 390-point screen width, so the padded stack is centred.
    EXPECT_NEAR(titleFrame.midX(), 195, 0.5);

    // On a wide screen the column is 500 points wide and centred.
    UIKit::UIScreen::main().overrideMetrics({ 1200, 800 }, 2, UIKit::UIEdgeInsets {});
    host(Color::black().frameMaxWidth(500).ignoresSafeArea(SafeAreaRegions::all, EdgeSet::none()));
    auto column = frameOf(m_window->rootViewController()->view()->subviews().at(0));
    EXPECT_EQ(column.size.width, 500);
    EXPECT_EQ(column.midX(), 600);
}

TEST_F(SwiftUIViewsTest, ABackgroundWithNegativePaddingReachesBeyondItsContent)
{
    host(ZStack({ Text("Panel")
                      .padding(EdgeSet::horizontal(), 16)
                      .background(Alignment::center, VStack(HorizontalAlignment::center, 0, {
                                                                 LinearGradient({ Color::white().opacity(0), Color::white() }, UnitPoint::top(), UnitPoint::bottom())
                                                                     .frame(std::nullopt, 60),
                                                                 Color::white(),
                                                             })
                                                             .padding(EdgeSet::vertical(), -20)) }));
    auto textView = viewWith("text", "Panel");
    ASSERT_TRUE(textView);
    auto text = frameOf(textView);
    // background view -> [negative padding -> panel stack, horizontal padding -> text]
    auto panel = frameOf(textView->superview()->superview()->subviews().front()->subviews().front());
    // The -20 vertical padding grows the background stack 20 points above and below the padded
    // text. Horizontally it matches the 16-point padding around the text, so its left edge sits 16
    // left of the text.
    EXPECT_NEAR(panel.minY(), text.minY() - 20, 0.01);
    EXPECT_NEAR(panel.maxY(), text.maxY() + 20, 0.01);
    EXPECT_NEAR(panel.minX(), text.minX() - 16, 0.01);
}

TEST_F(SwiftUIViewsTest, AButtonRunsItsActionWhenTappedAndShowsItsLabelText)
{
    int taps = 0;
    // The Button becomes a UIControl whose "title" automation property carries the label text.
    // That property is how viewWith finds it.
    host(Button([&] { ++taps; }, Text("CONTINUE").frame(std::nullopt, 54).background(Alignment::center, RoundedRectangle(20).fill(Color::black()))));
    auto control = std::dynamic_pointer_cast<UIKit::UIControl>(viewWith("title", "CONTINUE"));
    ASSERT_TRUE(control);
    EXPECT_EQ(frameOf(control).size.height, 54);
    // tap() succeeds on every call and runs the action each time, so two taps give a count of 2.
    EXPECT_TRUE(control->tap());
    EXPECT_TRUE(control->tap());
    EXPECT_EQ(taps, 2);
}

struct Counter : Combine::ObservableObject {
    // Assigning to `value` publishes a change. The tests show the re-render waits for the next
    // loop turn.
    Combine::Published<int> value { *this, 0 };
};

// A representable that counts the UIKit views it makes.
struct CountingRepresentable {
    // The counters are shared_ptrs, so every copy of the representable made during re-renders
    // increments the same ints the test reads.
    std::shared_ptr<int> made;
    std::shared_ptr<int> updated;
    std::shared_ptr<UIView> makeUIView(UIViewRepresentableContext&) const
    {
        ++*made;
        return UIView::create();
    }
    void updateUIView(const std::shared_ptr<UIView>&, UIViewRepresentableContext&) const { ++*updated; }
};

struct CounterView {
    EnvironmentObject<Counter> counter;
    std::shared_ptr<int> made, updated;
    View body() const
    {
        int value = counter->value.get();
        // id(value / 2) changes only when value reaches the next even number. Values 0 and 1 share
        // identity 0, so the ZStack and its representable are kept. Value 2 gives identity 1, so a
        // new page is built.
        return VStack({
            Text("kept " + std::to_string(value)),
            ZStack({ Text("page " + std::to_string(value)), View(CountingRepresentable { made, updated }) }).id(value / 2),
        });
    }
};

TEST_F(SwiftUIViewsTest, PublishedChangesRenderAgainKeepingViewsWhoseIdentityStaysAndFadingOutTheRest)
{
    auto counter = std::make_shared<Counter>();
    auto made = std::make_shared<int>(0), updated = std::make_shared<int>(0);
    // environmentObject injects `counter` for CounterView's EnvironmentObject. Without it, reading
    // `counter` in body stops the app, as the last test shows.
    auto hosting = host(View(CounterView { {}, made, updated }).environmentObject(counter));
    ASSERT_TRUE(hosting);
    EXPECT_EQ(*made, 1);
    auto kept = viewWith("text", "kept 0");
    ASSERT_TRUE(kept);

    // Same identity (1 / 2 == 0): the representable is updated, not made again.
    counter->value = 1;
    EXPECT_TRUE(viewWith("text", "kept 0")) << "nothing renders before the next turn";
    advance(0);
    EXPECT_EQ(viewWith("text", "kept 1"), kept) << "the text keeps its view";
    EXPECT_EQ(*made, 1);
    EXPECT_EQ(*updated, 1);

    // A new identity inside withAnimation: a new page, the old one fades out and goes.
    auto oldPage = viewWith("text", "page 1")->superview();
    // Inside withAnimation, the replaced page fades out: its alpha drops to 0 at once, but it
    // stays in the tree until 0.35 s of loop time passes.
    withAnimation([&] { counter->value = 2; });
    advance(0);
    EXPECT_EQ(*made, 2);
    ASSERT_TRUE(viewWith("text", "page 2"));
    EXPECT_EQ(oldPage->alpha(), 0);
    EXPECT_TRUE(oldPage->superview()) << "still fading out";
    advance(0.35);
    EXPECT_FALSE(oldPage->superview());
    EXPECT_FALSE(viewWith("text", "page 1"));
    // Three renders: the first host, value 1, and value 2.
    EXPECT_EQ(hosting->renderCount(), 3u);
}

TEST_F(SwiftUIViewsTest, ReadingAMissingEnvironmentObjectStopsTheApp)
{
    // The CounterView is hosted without environmentObject, so body's first read of `counter` dies
    // with this message.
    EXPECT_DEATH(host(View(CounterView { {}, std::make_shared<int>(0), std::make_shared<int>(0) })), "No ObservableObject of type Counter found");
}

} // namespace

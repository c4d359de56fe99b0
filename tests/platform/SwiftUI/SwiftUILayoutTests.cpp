#include "SwiftUI/UIHostingController.h"
#include "SwiftUI/View.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

#include "QuillTest.h"

using namespace SwiftUI;
using UIKit::UIView;

namespace {

class SwiftUILayoutTest : public QuillTesting::QuillTest {
protected:
    // Hosts `content` as the root of a visible window and returns the
    // content's UIKit views in window coordinates, after layout.
    std::vector<CGRect> layOut(const View& content)
    {
        m_window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        m_window->setRootViewController(UIHostingController<View>::create(content));
        m_window->makeKeyAndVisible();
        advance(0);
        std::vector<CGRect> frames;
        std::function<void(const std::shared_ptr<UIView>&)> visit = [&](const std::shared_ptr<UIView>& view) {
            frames.push_back(view->convertRectTo(view->bounds(), m_window.get()));
            for (auto& subview : view->subviews())
                visit(subview);
        };
        visit(m_window->rootViewController()->view()->subviews().at(0));
        return frames;
    }

    std::shared_ptr<UIKit::UIWindow> m_window;
};

TEST_F(SwiftUILayoutTest, AStackFillsTheSafeAreaAndAlignsItsChildren)
{
    // Safe area of the 390 x 844 screen: y 47 to 810.
    auto frames = layOut(ZStack(Alignment::bottomTrailing, { Color::white(), ProgressView() }));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], CGRect::make(0, 47, 390, 763)); // the stack
    EXPECT_EQ(frames[1], CGRect::make(0, 47, 390, 763)); // the colour takes all it is offered
    EXPECT_EQ(frames[2], CGRect::make(370, 790, 20, 20)); // the spinner's natural size, bottom right
}

TEST_F(SwiftUILayoutTest, IgnoringTheSafeAreaGrowsOnlyTheEdgesAskedFor)
{
    auto frames = layOut(ZStack({ Color::black().ignoresSafeArea(SafeAreaRegions::all, EdgeSet { std::uint8_t(Edge::top) }) }));
    EXPECT_EQ(frames[1], CGRect::make(0, 0, 390, 810));

    frames = layOut(ZStack({ Color::black().ignoresSafeArea() }));
    EXPECT_EQ(frames[1], CGRect::make(0, 0, 390, 844));

    // A view away from the unsafe edges does not grow.
    frames = layOut(ZStack(Alignment::center, { ProgressView().ignoresSafeArea() }));
    EXPECT_EQ(frames[1], CGRect::make(185, 418.5, 20, 20));
}

TEST_F(SwiftUILayoutTest, ScaleAndTintDoNotChangeLayout)
{
    auto plain = layOut(ZStack({ ProgressView() }));
    auto styled = layOut(ZStack({ ProgressView().scaleEffect(2).progressViewStyle(CircularProgressViewStyle(Color::black())) }));
    EXPECT_EQ(plain, styled);
    auto* spinner = dynamic_cast<HostedView*>(m_window->rootViewController()->view()->subviews().at(0)->subviews().at(0).get());
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->scale(), (CGSize { 2, 2 }));
    Foundation::Value::Dictionary properties;
    spinner->automationProperties(properties);
    EXPECT_EQ(properties["tint"], Foundation::Value("#000000FF"));

    // The general tint applies when the style names none; the style's wins otherwise.
    layOut(ZStack({ ProgressView().progressViewStyle(CircularProgressViewStyle()).tint(Color::white()) }));
    properties.clear();
    m_window->rootViewController()->view()->subviews().at(0)->subviews().at(0)->automationProperties(properties);
    EXPECT_EQ(properties["tint"], Foundation::Value("#FFFFFFFF"));
}

} // namespace

/*
 * Tests a tab bar controller built from three navigation stacks whose root controllers write their
 * life-cycle callbacks to one shared log. makeTabs fills `roots` and returns the controller. The
 * tests show it in a window and drive it with taps, setSelectedIndex, pushes and pops, then
 * compare the log, the selection and the frames. The colour test sets UITabBar appearance proxy
 * values, renders the bar into an image and reads single pixels. TearDown resets the proxy so
 * those global settings do not reach later tests.
 */
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UITabBarItem.h"
#include "UIKit/UIViewRendering.h"
#include "UIKit/UserInput.h"
#include "WidgetsTestSupport.h"

using namespace UIKit;
using WidgetsTesting::LoggingController;

namespace {

class TabBarTest : public QuillTesting::QuillTest {
protected:
    void TearDown() override
    {
        // The colour test changes the shared proxy's tint, background and translucency. Without
        // this reset, every later test would build its bars with those values.
        UITabBar::appearance() = {};
        QuillTest::TearDown();
    }

    // Three tabs, each a navigation stack with a logging root.
    std::shared_ptr<UITabBarController> makeTabs()
    {
        auto tabs = UITabBarController::create();
        std::vector<std::shared_ptr<UIViewController>> stacks;
        for (auto name : { "one", "two", "three" }) {
            // `roots` keeps each logging root in tab order (0 "one", 1 "two", 2 "three"). Tests
            // can then query a root directly, as roots[2]->tabBarController() does.
            roots.push_back(LoggingController::make(name, log));
            auto navigation = UINavigationController::create(roots.back());
            // The bar's label shows this title. The tap test finds the second tab's button by
            // matching the text "Tab two".
            navigation->tabBarItem()->setTitle(std::string("Tab ") + name);
            stacks.push_back(navigation);
        }
        // Setting the controllers loads no views. The first test checks that the log is still
        // empty at this point.
        tabs->setViewControllers(stacks, Animated::No);
        return tabs;
    }

    // Fills a 30x30 square with the colour and tags it with the rendering mode. In the colour
    // test, alwaysOriginal keeps the pixels, and automatic on an unselected item is drawn in the
    // bar's unselected tint.
    static std::shared_ptr<UIImage> square(UIColor colour, UIImageRenderingMode mode)
    {
        auto image = UIGraphicsImageRenderer::create({ 30, 30 })->image([&](UIGraphicsImageRendererContext& context) {
            context.cgContext().setFillColor(colour.cgColor());
            context.fill(CGRect::make(0, 0, 30, 30));
        });
        return image->withRenderingMode(mode);
    }

    // Declared before `roots`, so it is destroyed after them. This matters because each
    // LoggingController holds a reference to this vector.
    std::vector<std::string> log;
    std::vector<std::shared_ptr<LoggingController>> roots;
};

TEST_F(TabBarTest, ATapOnATabSwapsTheScreensWithTheirAppearanceCallbacks)
{
    auto tabs = makeTabs();
    EXPECT_TRUE(log.empty()); // nothing loads before the tab bar is shown
    // Showing the controller loads only the selected first tab. Tabs two and three log nothing
    // until they are chosen.
    auto window = WidgetsTesting::showInWindow(tabs);
    window->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string> { "one.viewDidLoad", "one.viewWillAppear", "one.viewDidAppear" }));
    // Even an unloaded root in a tab that is not selected reaches the tab bar controller through
    // its navigation controller.
    EXPECT_EQ(roots[2]->tabBarController(), tabs);

    log.clear();
    // Finds the label titled "Tab two". The tap goes to point (5, 5) inside it, converted to
    // window coordinates (a nullptr target means the window).
    auto button = UserInput::frontmostView(window, [](const std::shared_ptr<UIView>& view) {
        auto label = std::dynamic_pointer_cast<UILabel>(view);
        return label && label->text() == "Tab two";
    });
    ASSERT_TRUE(button);
    EXPECT_TRUE(UserInput::tapAt(window, button->convertPointTo({ 5, 5 }, nullptr)));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(tabs->tabBar()->selectedItem(), tabs->viewControllers()[1]->tabBarItem());
    // The new tab loads first. The disappear and appear callbacks then interleave: both "will"
    // calls before both "did" calls.
    EXPECT_EQ(log, (std::vector<std::string> { "two.viewDidLoad", "one.viewWillDisappear", "two.viewWillAppear",
                       "one.viewDidDisappear", "two.viewDidAppear" }));
    // The screen that was deselected is taken out of the window.
    EXPECT_EQ(roots[0]->view()->window(), nullptr);

    // The screen ends where the bar starts.
    window->layoutIfNeeded();
    CGRect screen = tabs->viewControllers()[1]->view()->frame();
    EXPECT_EQ(screen.maxY(), tabs->tabBar()->frame().minY());
    EXPECT_EQ(tabs->tabBar()->frame().maxY(), window->bounds().maxY());

    log.clear();
    // Index 3 is past the last tab and -1 is before the first, so both are ignored. Index 1 is
    // already selected. None of the three changes the selection or logs a callback.
    for (long index : { 3L, -1L, 1L }) {
        tabs->setSelectedIndex(index);
        EXPECT_EQ(tabs->selectedIndex(), 1) << index;
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(TabBarTest, TheBarHidesWhileAPushedScreenAsksForIt)
{
    auto tabs = makeTabs();
    auto window = WidgetsTesting::showInWindow(tabs);
    auto navigation = std::static_pointer_cast<UINavigationController>(tabs->viewControllers()[0]);
    auto detail = LoggingController::make("detail", log);
    // The pushed detail asks for the bar to hide. advance(1) lets the animated push finish before
    // layout, and the stack then fills the whole window.
    detail->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(detail, Animated::Yes);
    advance(1);
    window->layoutIfNeeded();
    EXPECT_TRUE(tabs->isTabBarHidden());
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_EQ(navigation->view()->frame(), window->bounds());

    // Popping back to the root shows the bar again, and the stack's bottom edge returns to the
    // bar's top edge.
    navigation->popViewController(Animated::Yes);
    advance(1);
    window->layoutIfNeeded();
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_EQ(navigation->view()->frame().maxY(), tabs->tabBar()->frame().minY());
}

TEST_F(TabBarTest, TheAppearanceProxyColoursEveryBarAndOriginalImagesKeepTheirColours)
{
    auto tabs = makeTabs();
    auto& items = tabs->tabBar()->items();
    // Red squares: the first tab's as it is, the second's as a template.
    items[0]->setImage(square(UIColor(1, 0, 0, 1), UIImageRenderingMode::alwaysOriginal));
    items[1]->setImage(square(UIColor(1, 0, 0, 1), UIImageRenderingMode::automatic));

    // Set after the bar was made, as an app's tab bar controller does in viewDidLoad.
    UITabBar::appearance().tintColor = UIColor(0, 0x75 / 255.0, 1, 1);
    UITabBar::appearance().unselectedItemTintColor = UIColor(0, 1, 0, 1);
    UITabBarAppearance look;
    look.configureWithDefaultBackground();
    look.setBackgroundColor(UIColor(0, 0, 0, 1));
    UITabBar::appearance().standardAppearance = look;
    // None of these proxy values is set on the bar itself. They reach it only when it is shown
    // afterwards, as the tint and translucency checks confirm.
    UITabBar::appearance().translucent = false;

    auto window = WidgetsTesting::showInWindow(tabs);
    window->layoutIfNeeded();
    auto& bar = tabs->tabBar();
    EXPECT_EQ(hexDescription(bar->tintColor()), "#0075FFFF");
    EXPECT_FALSE(bar->isTranslucent());
    bar->setUnselectedItemTintColor(UIColor(0, 0, 1, 1)); // a bar's own value wins
    window->layoutIfNeeded();

    // Draws the bar alone into an image the size of its bounds, so pixel positions are relative to
    // the bar.
    auto image = UIGraphicsImageRenderer::create(bar->bounds().size, UIGraphicsImageRendererFormat {})->image([&](UIGraphicsImageRendererContext& context) {
        renderInContext(*bar, context.cgContext());
    });
    auto pixelAtCentreOf = [&](const std::shared_ptr<UITabBarItem>& item) {
        CGRect frame = bar->buttonFor(item)->frame();
        // The row is 4 + 15 = 19, where 15 is half of the 30-point square. The column is the
        // midpoint of the item's button, so the sample lands inside the icon.
        return image->cgImage()->pixelAt(std::size_t(frame.midX()), 4 + 15);
    };
    // Item 0 is the selected first tab. Its alwaysOriginal image keeps its red. Item 1 is
    // unselected and uses the bar's own blue, not the proxy's green.
    EXPECT_EQ(pixelAtCentreOf(items[0]), (CoreGraphics::RGBA8 { 255, 0, 0, 255 }));   // selected, original colours
    EXPECT_EQ(pixelAtCentreOf(items[1]), (CoreGraphics::RGBA8 { 0, 0, 255, 255 }));   // unselected template: the bar's tint
    // A pixel near the bar's left edge at row 30, away from the icons, shows the black background
    // from the proxy's appearance.
    EXPECT_EQ(image->cgImage()->pixelAt(2, 30), (CoreGraphics::RGBA8 { 0, 0, 0, 255 })); // the appearance's background
}

} // namespace

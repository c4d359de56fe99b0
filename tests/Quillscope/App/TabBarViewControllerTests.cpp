// The tab bar: its three stacks, their titles, icons and bars, the
// process-wide tab bar look, and the first tab from "mainTabIndex".
#include "MainFrameTestSupport.h"

#include "AppBackend/RemoteConfig.h"
#include "Browser/MainViewController.h"
#include "PiP/PipToolsViewController.h"
#include "Services/Config.h"
#include "Settings/SettingsViewController.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITabBarItem.h"

#include <cmath>
#include <limits>

using QuillTesting::MainFrameTest;
using Foundation::Value;

namespace {

// Uses the main-frame fixture unchanged; each test builds the tabs with showTabs.
class TabBarViewControllerTest : public MainFrameTest { };

TEST_F(TabBarViewControllerTest, ThreeStacksWithTheirTitlesIconsAndBars)
{
    showTabs();
    auto& stacks = tabs->viewControllers();
    ASSERT_EQ(stacks.size(), 3u);
    const char* titles[] = { "PiP", "PiP Tools", "Settings" };
    const char* images[] = { "i_PIP", "i_PIPtools", "i_settings" };
    for (std::size_t i = 0; i < 3; ++i) {
        auto navigation = std::dynamic_pointer_cast<UIKit::UINavigationController>(stacks[i]);
        ASSERT_TRUE(navigation);
        auto item = navigation->tabBarItem();
        EXPECT_EQ(item->title(), titles[i]);
        // Each stack's title appears both on its tab item and on its root controller's navigation
        // item.
        EXPECT_EQ(navigation->viewControllers().front()->navigationItem()->title(), titles[i]);
        // Shown in their own colours: the off icon grey, the on icon blue, never tinted.
        EXPECT_EQ(item->image()->renderingMode(), UIKit::UIImageRenderingMode::alwaysOriginal);
        EXPECT_EQ(item->selectedImage()->renderingMode(), UIKit::UIImageRenderingMode::alwaysOriginal);
        // Icons are compared by their bitmaps against the "_off" and "_on" assets for the tab.
        EXPECT_EQ(item->image()->cgImage(), UIKit::UIImage::named(std::string(images[i]) + "_off")->cgImage());
        EXPECT_EQ(item->selectedImage()->cgImage(), UIKit::UIImage::named(std::string(images[i]) + "_on")->cgImage());
        auto& bar = navigation->navigationBar();
        EXPECT_FALSE(bar->prefersLargeTitles());
        EXPECT_EQ(bar->tintColor(), UIKit::UIColor::named("NavTintColor"));
        EXPECT_EQ(bar->titleTextAttributes().foregroundColor, UIKit::UIColor::named("NavTintColor"));
        // Every navigation bar uses standard-size titles and the named tint, with a heavy 20-point
        // system font.
        EXPECT_EQ(*bar->titleTextAttributes().font, *UIKit::UIFont::systemFont(20, UIKit::UIFontWeight::heavy));
    }
    // The static cast relies on the checks above that found each stack to be a navigation
    // controller.
    auto roots = [&](std::size_t i) { return std::static_pointer_cast<UIKit::UINavigationController>(stacks[i])->viewControllers().front(); };
    EXPECT_TRUE(std::dynamic_pointer_cast<Quillscope::MainViewController>(roots(0)));
    EXPECT_TRUE(std::dynamic_pointer_cast<Quillscope::PipToolsViewController>(roots(1)));
    EXPECT_TRUE(std::dynamic_pointer_cast<Quillscope::SettingsViewController>(roots(2)));

    auto& bar = tabs->tabBar();
    EXPECT_EQ(UIKit::hexDescription(bar->tintColor()), "#0075FFFF");
    EXPECT_EQ(UIKit::hexDescription(bar->unselectedItemTintColor()), "#ABB1BBFF");
    EXPECT_EQ(UIKit::hexDescription(*bar->barTintColor()), "#FFFFFFFF");
    EXPECT_FALSE(bar->isTranslucent());
    ASSERT_TRUE(bar->standardAppearance());
    // The same appearance object serves both the standard and the scroll-edge states.
    EXPECT_EQ(bar->standardAppearance(), bar->scrollEdgeAppearance());
    EXPECT_EQ(bar->standardAppearance()->backgroundColor(), UIKit::UIColor::systemBackground());
    EXPECT_EQ(UIKit::hexDescription(*bar->standardAppearance()->selectionIndicatorTintColor()), "#0075FFFF");
    // Later tab bars have the same look.
    EXPECT_EQ(UIKit::hexDescription(UIKit::UITabBar::create()->tintColor()), "#0075FFFF");

    // A tap on a tab's title switches to it.
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Settings"})"), "");
    // The tap switches tabs without a clock turn.
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_EQ(send(R"({"cmd":"tap","text":"PiP Tools"})"), "");
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

TEST_F(TabBarViewControllerTest, MainTabIndexChoosesTheFirstTabAndAnythingOutsideTheTabsKeepsThePiPTab)
{
    // Each case pairs a "mainTabIndex" value with the tab expected to open first.
    struct Case {
        Value value;
        long selected;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { Value(0), 0 }, { Value(1), 1 }, { Value(2), 2 }, { Value(3), 0 }, { Value(-1), 0 }, { Value(1.9), 1 },
        { Value(1e300), 0 }, { Value(-1e300), 0 }, { Value(infinity), 0 }, { Value(-infinity), 0 },
        { Value(std::nan("")), 0 }, { Value("2"), 2 }, { Value("tools"), 0 },
    };
    for (auto& c : cases) {
        // The default is set before each showTabs, which builds a new tab controller that reads
        // the value when it is made.
        Quillscope::Config::shared().remoteConfig()->setDefaults({ { "mainTabIndex", c.value } });
        showTabs();
        // The case's position in the array is streamed so a failure names the case that broke.
        EXPECT_EQ(tabs->selectedIndex(), c.selected) << "case " << (&c - cases);
    }
}

} // namespace

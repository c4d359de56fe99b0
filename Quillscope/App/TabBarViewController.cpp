/*
 * Builds the main tab bar. create sets the nib on the main thread. viewDidLoad styles every tab
 * bar through the global appearance proxy, builds the three tabs with setupTabs and selects the
 * configured tab. Each tab is a navigation controller made by makeNavigationController, which
 * fetches its resources through requiredImage and navTintColor; both fail a check instead of
 * returning nothing.
 */
#include "App/TabBarViewController.h"

#include "AppBackend/RemoteConfig.h"
#include "Browser/MainViewController.h"
#include "Foundation/Bundle.h"
#include "Foundation/Check.h"
#include "PiP/PipToolsViewController.h"
#include "Services/Config.h"
#include "Settings/SettingsViewController.h"
#include "Shell/UIColorExtensions.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarAppearance.h"
#include "UIKit/UITabBarItem.h"

namespace Quillscope {

namespace {

// The builder adds no outlets or actions; the registration only lets the class be made by its
// name.
const UIKit::ClassRegistration<TabBarViewController, UIKit::UITabBarController> tabBarViewControllerRegistration("TabBarViewController",
    [](UIKit::ClassBuilder<TabBarViewController>&) { });

std::shared_ptr<UIKit::UIImage> requiredImage(const std::string& name)
{
    auto image = UIKit::UIImage::named(name);
    // The message carries the missing name, so a failure shows which asset is absent.
    QS_CHECK(image, "The image \"" + name + "\" is missing from the app's resources");
    return image;
}

UIKit::UIColor navTintColor()
{
    // named returns an optional; it is dereferenced only after the check has passed.
    auto colour = UIKit::UIColor::named("NavTintColor");
    QS_CHECK(colour.has_value(), "The colour \"NavTintColor\" is missing from the app's resources");
    return *colour;
}

} // namespace

std::shared_ptr<TabBarViewController> TabBarViewController::create(const std::string& nibName)
{
    // The thread is checked before the controller is allocated.
    UIKit::requireMainThread("TabBarViewController.init");
    auto controller = std::shared_ptr<TabBarViewController>(new TabBarViewController);
    controller->setNibName(nibName);
    return controller;
}

TabBarViewController::~TabBarViewController() = default;

void registerTabBarViewControllerClass()
{
    (void)tabBarViewControllerRegistration;
}

void TabBarViewController::viewDidLoad()
{
    UITabBarController::viewDidLoad();
    view()->setBackgroundColor(UIKit::UIColor::systemBackground());

    UIKit::UITabBarAppearance appearance;
    // The proxy is process-wide, so these values also reach tab bars made later, not only this
    // one.
    auto& proxy = UIKit::UITabBar::appearance();
    proxy.barTintColor = UIColorWithHex("FFFFFF");
    proxy.tintColor = UIColorWithHex("0075FF");
    proxy.unselectedItemTintColor = UIColorWithHex("ABB1BB");
    proxy.translucent = false;

    // configureWithDefaultBackground resets the appearance, so it must come before the background
    // and indicator colours or it would wipe them.
    appearance.configureWithDefaultBackground();
    appearance.setBackgroundColor(UIKit::UIColor::systemBackground());
    appearance.setSelectionIndicatorTintColor(UIColorWithHex("0075FF"));
    proxy.standardAppearance = appearance;
    // Using the same appearance for the scroll-edge state keeps the bar unchanged when content is
    // scrolled to its edge.
    proxy.scrollEdgeAppearance = appearance;

    // The tabs must exist before the selection below, because the index refers to them.
    setupTabs();

    // integerValue of the number: a real beyond the integer range saturates
    // and NaN reads as 0, so any value outside 0...2 leaves the first tab.
    auto index = Config::shared().remoteConfig()->configValue(Config::mainTabIndexKey).numberValue().asInteger();
    // For example, a configured 2 selects Settings, 1 selects PiP Tools, and a value with no
    // integer reading (nullopt) selects index 0.
    setSelectedIndex(long(index.value_or(0)));
}

void TabBarViewController::setupTabs()
{
    using Foundation::NSLocalizedString;
    // The order of the array sets the tab indices: 0 is PiP, 1 is PiP Tools, 2 is Settings.
    auto home = makeNavigationController(MainViewController::create("MainViewController"), NSLocalizedString("PiP"),
        requiredImage("i_PIP_off"), requiredImage("i_PIP_on"));
    auto tools = makeNavigationController(PipToolsViewController::create("PipToolsViewController"), NSLocalizedString("PiP Tools"),
        requiredImage("i_PIPtools_off"), requiredImage("i_PIPtools_on"));
    auto settings = makeNavigationController(SettingsViewController::create("SettingsViewController"), NSLocalizedString("Settings"),
        requiredImage("i_settings_off"), requiredImage("i_settings_on"));
    // No animation is used because this is the first set of tabs, installed before the view
    // appears.
    setViewControllers({ home, tools, settings }, UIKit::Animated::No);
}

std::shared_ptr<UIKit::UINavigationController> TabBarViewController::makeNavigationController(
    const std::shared_ptr<UIKit::UIViewController>& root, const std::string& title, const std::shared_ptr<UIKit::UIImage>& image,
    const std::shared_ptr<UIKit::UIImage>& selectedImage)
{
    auto navigation = UIKit::UINavigationController::create(root);
    navigation->tabBarItem()->setTitle(title);
    auto& bar = navigation->navigationBar();
    // navTintColor is looked up, and its check run, on each call; it is used here and for the bar
    // tint below.
    bar->setTitleTextAttributes({ navTintColor(), UIKit::UIFont::systemFont(20, UIKit::UIFontWeight::heavy) });
    // alwaysOriginal keeps the icons' own colours instead of tinting them with the proxy's
    // selected and unselected colours.
    navigation->tabBarItem()->setImage(image->withRenderingMode(UIKit::UIImageRenderingMode::alwaysOriginal));
    navigation->tabBarItem()->setSelectedImage(selectedImage->withRenderingMode(UIKit::UIImageRenderingMode::alwaysOriginal));
    bar->setPrefersLargeTitles(false);
    bar->setTintColor(navTintColor());
    // The same title goes on the tab item and the root's navigation item, so the tab label and the
    // bar title match.
    root->navigationItem()->setTitle(title);
    return navigation;
}

} // namespace Quillscope

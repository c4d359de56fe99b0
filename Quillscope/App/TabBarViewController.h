// TabBarViewController: the app's main frame once onboarding is over, made
// from the nib "TabBarViewController".
//
// Three tabs, each a navigation stack: "PiP" (the home screen), "PiP Tools"
// and "Settings", with their titles from the localisation tables and their
// icons shown in their own colours. viewDidLoad sets the process-wide tab
// bar look (the appearance proxy, so every tab bar shown afterwards has it)
// and selects the first tab from the configuration value "mainTabIndex";
// any value outside 0 to 2 (a huge or non-finite number included) keeps the
// first tab. The first tab bar of the process makes the configuration
// reader (Config::shared()).
//
// The routing to the first screen and onboarding's finish install it as the
// window's root; each install makes a fresh one. The tab images and the
// colour "NavTintColor" are required resources: without them the app stops
// naming what is missing. Main thread only.
#pragma once

#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBarController.h"

#include <memory>
#include <string>

namespace Quillscope {

class TabBarViewController : public UIKit::UITabBarController {
public:
    static std::shared_ptr<TabBarViewController> create(const std::string& nibName = "TabBarViewController");
    // Out of line, so that code that names the class also links its registration.
    ~TabBarViewController() override;

    void viewDidLoad() override;
    virtual void setupTabs();
    std::shared_ptr<UIKit::UINavigationController> makeNavigationController(const std::shared_ptr<UIKit::UIViewController>& root,
        const std::string& title, const std::shared_ptr<UIKit::UIImage>& image, const std::shared_ptr<UIKit::UIImage>& selectedImage);

protected:
    TabBarViewController() = default;
};

// Keeps the class registration (and with it the three screens) in programs
// that link the app as a static library and make the tab bar by name.
void registerTabBarViewControllerClass();

} // namespace Quillscope

/*
 * Implements a base screen controller that adds navigation buttons when its view loads. It adds a
 * close button when it is the only screen of a presented navigation stack, and a back button when
 * its stack holds two or more screens. Both buttons are built on first use and target this
 * controller's close and back actions, which are registered by name with the class. Creating it
 * from a nib or archive is refused: the registered factory stops the process.
 */
#include "Shell/BaseViewController.h"

#include "Foundation/Check.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"

namespace Quillscope {

namespace {

const UIKit::ClassRegistration<BaseViewController, UIKit::UIViewController> baseViewControllerRegistration("BaseViewController", [](auto& c) {
    c.factory([]() -> std::shared_ptr<BaseViewController> { Foundation::fatalError("init(coder:) has not been implemented"); })
        .action("close", &BaseViewController::close)
        .action("back", &BaseViewController::back);
});

} // namespace

std::shared_ptr<BaseViewController> BaseViewController::create()
{
    UIKit::requireMainThread("BaseViewController.init");
    return std::shared_ptr<BaseViewController>(new BaseViewController);
}

std::shared_ptr<UIKit::UIBarButtonItem> BaseViewController::closeButton()
{
    // Built once and reused; its target is this controller's shared pointer, so the controller
    // must already be owned by one, as create ensures.
    if (!m_closeButton) {
        m_closeButton = UIKit::UIBarButtonItem::create(UIKit::UIBarButtonItem::SystemItem::close,
            UIKit::AnyObject(sharedAs<BaseViewController>()), UIKit::Selector("close"));
    }
    return m_closeButton;
}

std::shared_ptr<UIKit::UIBarButtonItem> BaseViewController::backButton()
{
    if (!m_backButton) {
        auto image = UIKit::UIImage::named("icoBack");
        // A missing image is passed on empty; alwaysOriginal keeps the icon's own colours instead
        // of the bar's tint.
        if (image)
            image = image->withRenderingMode(UIKit::UIImageRenderingMode::alwaysOriginal);
        m_backButton = UIKit::UIBarButtonItem::create(std::move(image), UIKit::UIBarButtonItem::Style::plain,
            UIKit::AnyObject(sharedAs<BaseViewController>()), UIKit::Selector("back"));
    }
    return m_backButton;
}

void BaseViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto navigation = navigationController();
    // The size tests exclude each other, so a screen gets at most one of the two buttons: close
    // only with one screen, back only with two or more.
    if (navigation && navigation->isBeingPresented() && navigation->viewControllers().size() == 1)
        navigationItem()->setRightBarButtonItem(closeButton());
    if (navigation && navigation->viewControllers().size() >= 2)
        navigationItem()->setLeftBarButtonItem(backButton());
}

void BaseViewController::close()
{
    // Inside a navigation controller the whole stack is dismissed, not just this screen.
    if (auto navigation = navigationController())
        navigation->dismiss(UIKit::Animated::Yes);
    else
        dismiss(UIKit::Animated::Yes);
}

void BaseViewController::back()
{
    // Outside a navigation controller, back does nothing.
    if (auto navigation = navigationController())
        navigation->popViewController(UIKit::Animated::Yes);
}

} // namespace Quillscope

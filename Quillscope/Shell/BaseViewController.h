// BaseViewController: a code-built controller that gives itself a close
// button when it is the root of a navigation controller being presented, and
// a back button when it has been pushed onto one.
//
// Made in code only: there is no initialiser with a nib name, and a nib
// naming the class stops the app ("init(coder:) has not been implemented").
// Both buttons are built on first read and target the controller weakly.
// Main thread only.
#pragma once

#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIViewController.h"

#include <memory>

namespace Quillscope {

class BaseViewController : public UIKit::UIViewController {
public:
    static std::shared_ptr<BaseViewController> create();

    // The system close item; action `close`.
    std::shared_ptr<UIKit::UIBarButtonItem> closeButton();
    // The "icoBack" image in its own colours (none when the image is missing), plain; action `back`.
    std::shared_ptr<UIKit::UIBarButtonItem> backButton();

    void viewDidLoad() override;
    // Dismisses the navigation controller (animated), or this controller outside one.
    void close();
    // Pops the navigation controller's top controller (animated); nothing outside one.
    void back();

protected:
    BaseViewController() = default;

private:
    std::shared_ptr<UIKit::UIBarButtonItem> m_closeButton;
    std::shared_ptr<UIKit::UIBarButtonItem> m_backButton;
};

} // namespace Quillscope

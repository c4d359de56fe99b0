// Small controllers and helpers shared by the widget tests.
#pragma once

#include "QuillTest.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace WidgetsTesting {

// A controller that logs its life-cycle callbacks as "<name>.<callback>".
class LoggingController : public UIKit::UIViewController {
public:
    // The protected constructor forces creation through make, as a shared_ptr. The log is held by
    // reference, so the caller's vector must outlive the controller.
    static std::shared_ptr<LoggingController> make(std::string name, std::vector<std::string>& log)
    {
        auto controller = std::shared_ptr<LoggingController>(new LoggingController(std::move(name), log));
        return controller;
    }

    // Only the appear callbacks forward to UIViewController before logging. The other callbacks
    // just append their "<name>.<callback>" entry.
    void viewDidLoad() override { m_log.push_back(m_name + ".viewDidLoad"); }
    void viewWillAppear(UIKit::Animated animated) override
    {
        UIViewController::viewWillAppear(animated);
        m_log.push_back(m_name + ".viewWillAppear");
    }
    void viewDidAppear(UIKit::Animated animated) override
    {
        UIViewController::viewDidAppear(animated);
        m_log.push_back(m_name + ".viewDidAppear");
    }
    void viewWillDisappear(UIKit::Animated) override { m_log.push_back(m_name + ".viewWillDisappear"); }
    void viewDidDisappear(UIKit::Animated) override { m_log.push_back(m_name + ".viewDidDisappear"); }

protected:
    LoggingController(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) { }

private:
    std::string m_name;
    // A reference, not a copy. Every controller built with the same vector appends to one shared,
    // ordered log.
    std::vector<std::string>& m_log;
};

// A visible key window whose root is `root`.
inline std::shared_ptr<UIKit::UIWindow> showInWindow(const std::shared_ptr<UIKit::UIViewController>& root)
{
    // The window takes the main screen's bounds. Tab bar frames are checked against these bounds.
    auto window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    // The root is set before makeKeyAndVisible, so showing the window loads and appears the root,
    // as the tab test's first log shows.
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    return window;
}

} // namespace WidgetsTesting

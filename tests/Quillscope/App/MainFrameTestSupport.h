// The app's main frame as routing installs it: the tab bar as the root of a
// key window, on the scripted web engine, driven through the automation
// channel's input commands as a script or a user would drive it.
#pragma once

#include "../Browser/BrowserScreen/BrowserScreenTestSupport.h"

#include "App/TabBarViewController.h"
#include "Foundation/JSONSerialization.h"
#include "UIKit/HostAutomationChannel.h"
#include "UIKit/HostAutomationInput.h"
#include "UIKit/UITabBar.h"

namespace QuillTesting {

class MainFrameTest : public BrowserScreenTest {
protected:
    ~MainFrameTest() override { UIKit::UITabBar::appearance() = {}; }

    void showTabs()
    {
        tabs = Quillscope::TabBarViewController::create();
        window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        advance(1);
        channel = UIKit::AutomationChannel::create();
        UIKit::registerInputCommands(*channel);
    }

    // Sends one request; the answer's error (empty when it went through).
    std::string send(const std::string& request)
    {
        auto answer = Foundation::JSONSerialization::jsonObject(channel->handleLine(request));
        auto* fields = answer ? answer.value().asDictionary() : nullptr;
        if (!fields)
            return "no answer";
        auto ok = fields->find("ok");
        if (ok != fields->end() && ok->second.asBool() == true)
            return {};
        auto error = fields->find("error");
        return error != fields->end() && error->second.asString() ? *error->second.asString() : "failed";
    }

    std::shared_ptr<UIKit::UINavigationController> selectedStack() const
    {
        return std::dynamic_pointer_cast<UIKit::UINavigationController>(tabs->selectedViewController());
    }

    std::shared_ptr<Quillscope::TabBarViewController> tabs;
    std::shared_ptr<UIKit::AutomationChannel> channel;
};

} // namespace QuillTesting

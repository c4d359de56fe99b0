/*
 * Turns the key window's view tree, controller tree and scene into nested dictionaries by
 * recursive descent. Each node starts with the object's class name and adds whatever the object's
 * automationProperties() writes.
 */
#include "UIKit/HostAutomationDump.h"

#include "UIKit/MainThread.h"
#include "UIKit/UIScene.h"
#include "UIKit/UISceneDelegate.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include <memory>

namespace UIKit {

using Foundation::Value;

Value::Dictionary automationDump(const UIView& view)
{
    Value::Dictionary node;
    node["class"] = view.className();
    view.automationProperties(node);
    if (auto controller = view.owningViewController())
        node["controller"] = controller->className();
    // Left out rather than written as an empty list.
    if (!view.subviews().empty()) {
        Value::Array subviews;
        // Depth-first, keeping the order of subviews().
        for (auto& subview : view.subviews())
            subviews.emplace_back(automationDump(*subview));
        node["subviews"] = std::move(subviews);
    }
    return node;
}

Value::Dictionary automationDump(const UIViewController& controller)
{
    Value::Dictionary node;
    node["class"] = controller.className();
    controller.automationProperties(node);
    if (!controller.children().empty()) {
        Value::Array children;
        for (auto& child : controller.children())
            children.emplace_back(automationDump(*child));
        node["children"] = std::move(children);
    }
    // Only what this controller presented itself, not what its ancestors did.
    if (auto presented = controller.presentedViewController(); presented && presented->presentingViewController().get() == &controller)
        node["presented"] = automationDump(*presented);
    return node;
}

Value::Dictionary automationDumpOfKeyWindow()
{
    requireMainThread("automationDump");
    Value::Dictionary dump;
    auto window = UIWindow::keyWindow();
    if (!window) {
        // An explicit null, so a reader can tell "no key window" apart from a missing field.
        dump["window"] = Value();
        return dump;
    }
    // Pending layout is applied first, so the dumped frames match what would be drawn next.
    window->layoutIfNeeded();
    // The cast selects the view overload, giving the window's own view tree.
    dump["window"] = automationDump(static_cast<const UIView&>(*window));
    if (auto root = window->rootViewController())
        dump["rootViewController"] = automationDump(*root);
    else
        dump["rootViewController"] = Value();
    if (auto scene = window->windowScene()) {
        Value::Dictionary sceneNode { { "class", scene->className() }, { "activationState", rawValue(scene->activationState()) } };
        // A delegate that is not a UIResponder has no className() to report, so "delegate" is left
        // out.
        if (auto delegate = std::dynamic_pointer_cast<UIResponder>(scene->delegate()))
            sceneNode["delegate"] = delegate->className();
        dump["scene"] = std::move(sceneNode);
    }
    return dump;
}

} // namespace UIKit

#include "UIKit/UINavigationBar.h"

#include "UIKit/MainThread.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"

namespace UIKit {

std::shared_ptr<UINavigationBar> UINavigationBar::create(CGRect frame)
{
    requireMainThread("UINavigationBar.init");
    return std::shared_ptr<UINavigationBar>(new UINavigationBar(frame));
}

std::shared_ptr<UINavigationItem> UINavigationBar::topItem() const
{
    auto navigation = navigationController();
    auto top = navigation ? navigation->topViewController() : nullptr;
    return top ? top->navigationItem() : nullptr;
}

std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const
{
    auto navigation = navigationController();
    if (!navigation || navigation->viewControllers().size() < 2)
        return nullptr;
    auto& stack = navigation->viewControllers();
    return stack[stack.size() - 2]->navigationItem();
}

std::optional<std::string> UINavigationBar::displayedTitle() const
{
    auto navigation = navigationController();
    auto top = navigation ? navigation->topViewController() : nullptr;
    if (!top)
        return std::nullopt;
    if (auto title = top->navigationItem()->title())
        return title;
    return top->title();
}

bool UINavigationBar::showsBackButton() const
{
    auto item = topItem();
    if (!item || !backItem() || item->hidesBackButton())
        return false;
    return item->leftBarButtonItems().empty() || item->leftItemsSupplementBackButton();
}

std::string UINavigationBar::backButtonTitle() const
{
    auto previous = backItem();
    if (!previous)
        return "Back";
    if (auto& back = previous->backBarButtonItem(); back && back->title())
        return *back->title();
    if (previous->title())
        return *previous->title();
    auto& stack = navigationController()->viewControllers();
    if (auto title = stack[stack.size() - 2]->title())
        return *title;
    return "Back";
}

bool UINavigationBar::tapBackButton()
{
    requireMainThread("UINavigationBar.tapBackButton");
    if (!showsBackButton() || isHidden())
        return false;
    if (auto navigation = navigationController())
        return navigation->popViewController(Animated::Yes) != nullptr;
    return false;
}

namespace {

Foundation::Value::Array describe(const std::vector<std::shared_ptr<UIBarButtonItem>>& items)
{
    Foundation::Value::Array result;
    for (auto& item : items) {
        Foundation::Value::Dictionary entry;
        if (item->title())
            entry["title"] = *item->title();
        if (item->systemItem())
            entry["systemItem"] = UIBarButtonItem::systemItemName(*item->systemItem());
        entry["hasImage"] = item->image() != nullptr;
        entry["enabled"] = item->isEnabled();
        if (item->accessibilityIdentifier())
            entry["accessibilityIdentifier"] = *item->accessibilityIdentifier();
        result.emplace_back(std::move(entry));
    }
    return result;
}

} // namespace

void UINavigationBar::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIView::automationProperties(into);
    if (auto title = displayedTitle())
        into["title"] = *title;
    if (showsBackButton())
        into["backButton"] = backButtonTitle();
    if (auto item = topItem()) {
        into["leftItems"] = describe(item->leftBarButtonItems());
        into["rightItems"] = describe(item->rightBarButtonItems());
    }
}

} // namespace UIKit

/*
 * Implements the share sheet. create() stores the items and sets a page-sheet style with a popover
 * controller. The first appearance appends the items to a process-wide log and calls the host's
 * share handler. finish() dismisses the sheet before reporting to its completion handler. The
 * handler and the log are function-local statics reached only through these methods.
 */
#include "UIKit/UIActivityViewController.h"

#include "UIKit/MainThread.h"

namespace UIKit {

namespace {

UIActivityViewController::ShareHandler& shareHandler()
{
    static UIActivityViewController::ShareHandler handler;
    return handler;
}

std::vector<std::vector<Foundation::Value>>& shares()
{
    static std::vector<std::vector<Foundation::Value>> log;
    return log;
}

} // namespace

std::shared_ptr<UIActivityViewController> UIActivityViewController::create(std::vector<Foundation::Value> activityItems,
    std::vector<std::string> applicationActivities)
{
    requireMainThread("UIActivityViewController.init");
    auto sheet = std::shared_ptr<UIActivityViewController>(new UIActivityViewController);
    sheet->m_items = std::move(activityItems);
    sheet->m_applicationActivities = std::move(applicationActivities);
    sheet->makePopoverPresentationController();
    sheet->setModalPresentationStyle(UIModalPresentationStyle::pageSheet);
    return sheet;
}

void UIActivityViewController::setShareHandler(ShareHandler handler)
{
    requireMainThread("UIActivityViewController.setShareHandler");
    shareHandler() = std::move(handler);
}

const std::vector<std::vector<Foundation::Value>>& UIActivityViewController::presentedShares()
{
    return shares();
}

void UIActivityViewController::viewDidAppear(Animated animated)
{
    UIViewController::viewDidAppear(animated);
    // Recording once keeps a sheet that appears again from being logged or handed to the host a
    // second time.
    if (m_recorded)
        return;
    m_recorded = true;
    shares().push_back(m_items);
    if (auto& handler = shareHandler())
        handler(std::static_pointer_cast<UIActivityViewController>(shared_from_this()));
}

void UIActivityViewController::finish(std::optional<std::string> activityType, bool completed)
{
    requireMainThread("UIActivityViewController.finish");
    auto self = std::static_pointer_cast<UIActivityViewController>(shared_from_this());
    // The closure holds the sheet so it outlives the dismissal; returned items are always empty
    // and no error is reported.
    auto report = [self, activityType, completed] {
        if (self->m_completion)
            self->m_completion(activityType, completed, {}, std::nullopt);
    };
    // A sheet that is not presented reports at once.
    if (presentingViewController())
        dismiss(Animated::Yes, report);
    else
        report();
}

void UIActivityViewController::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIViewController::automationProperties(into);
    into["activityItems"] = Foundation::Value::Array(m_items.begin(), m_items.end());
}

} // namespace UIKit

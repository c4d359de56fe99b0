// UIActivityViewController: the share sheet for a list of items.
//
// Presenting it records the items it offers (presentedShares(), newest
// last) and hands the sheet to the share handler that the host installed
// (the desktop host passes the items on to the desktop's own sharing);
// without a handler the sheet just stays up. finish() is how a host or a
// test ends it: the sheet is dismissed and completionWithItemsHandler is told
// which activity ran, if any.
//
// Items are values: an address is its absolute string, an absent item Null.
// Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"
#include "UIKit/UIPopoverPresentationController.h"
#include "UIKit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UIKit {

class UIActivityViewController : public UIViewController {
public:
    using CompletionWithItemsHandler = std::function<void(std::optional<std::string> activityType, bool completed,
        const std::vector<Foundation::Value>& returnedItems, std::optional<Foundation::Error> error)>;
    using ShareHandler = std::function<void(const std::shared_ptr<UIActivityViewController>&)>;

    static std::shared_ptr<UIActivityViewController> create(std::vector<Foundation::Value> activityItems,
        std::vector<std::string> applicationActivities = {});

    const std::vector<Foundation::Value>& activityItems() const { return m_items; }
    const std::vector<std::string>& excludedActivityTypes() const { return m_excluded; }
    void setExcludedActivityTypes(std::vector<std::string> types) { m_excluded = std::move(types); }
    const CompletionWithItemsHandler& completionWithItemsHandler() const { return m_completion; }
    void setCompletionWithItemsHandler(CompletionWithItemsHandler handler) { m_completion = std::move(handler); }


    // Ends the sheet: dismisses it, then reports to completionWithItemsHandler.
    void finish(std::optional<std::string> activityType, bool completed);

    // The host's hook, called when a sheet has appeared.
    static void setShareHandler(ShareHandler handler);
    // Every sheet's items, in order of appearance.
    static const std::vector<std::vector<Foundation::Value>>& presentedShares();

    void viewDidAppear(Animated) override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    UIActivityViewController() = default;

private:
    std::vector<Foundation::Value> m_items;
    std::vector<std::string> m_applicationActivities;
    std::vector<std::string> m_excluded;
    CompletionWithItemsHandler m_completion;
    bool m_recorded { false };
};

} // namespace UIKit

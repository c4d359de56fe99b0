// UIPopoverPresentationController: where a controller shown as a popover
// points on large screens: a source view (held weakly) and rectangle, or a
// bar button item. Plain data that the host reads. Main thread only.
#pragma once

#include "UIKit/UIGeometry.h"

#include <memory>
#include <optional>

namespace UIKit {

class UIBarButtonItem;
class UIView;

class UIPopoverPresentationController {
public:
    static std::shared_ptr<UIPopoverPresentationController> create()
    {
        return std::shared_ptr<UIPopoverPresentationController>(new UIPopoverPresentationController);
    }

    std::shared_ptr<UIView> sourceView() const { return m_sourceView.lock(); }
    void setSourceView(const std::shared_ptr<UIView>& view) { m_sourceView = view; }
    const std::optional<CGRect>& sourceRect() const { return m_sourceRect; }
    void setSourceRect(std::optional<CGRect> rect) { m_sourceRect = rect; }
    std::shared_ptr<UIBarButtonItem> barButtonItem() const { return m_barButtonItem.lock(); }
    void setBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item) { m_barButtonItem = item; }

private:
    UIPopoverPresentationController() = default;

    std::weak_ptr<UIView> m_sourceView;
    std::optional<CGRect> m_sourceRect;
    std::weak_ptr<UIBarButtonItem> m_barButtonItem;
};

} // namespace UIKit

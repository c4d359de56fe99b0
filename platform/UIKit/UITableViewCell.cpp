/*
 * Builds table cells and header/footer views and gives each a content view that is made on first
 * request at the owner's current size, placed beneath the existing subviews and stretched to the
 * owner's bounds on every layout pass.
 */
#include "UIKit/UITableViewCell.h"

#include "UIKit/MainThread.h"

namespace UIKit {

namespace {

// The slot caches the view, so later calls return the same one; inserting at index 0 puts it
// behind any subviews added earlier.
std::shared_ptr<UIView> fillingContentView(UIView& owner, std::shared_ptr<UIView>& slot)
{
    if (!slot) {
        slot = UIView::create(CGRect::make(0, 0, owner.bounds().width(), owner.bounds().height()));
        owner.insertSubview(slot, 0);
    }
    return slot;
}

} // namespace

std::shared_ptr<UITableViewCell> UITableViewCell::create(CGRect frame)
{
    requireMainThread("UITableViewCell.init");
    return std::shared_ptr<UITableViewCell>(new UITableViewCell(frame));
}

std::shared_ptr<UIView> UITableViewCell::contentView()
{
    return fillingContentView(*this, m_contentView);
}

void UITableViewCell::prepareForReuse()
{
    // Only these two flags are reset; whatever the previous row put into the content view stays
    // there.
    m_selected = false;
    m_highlighted = false;
}

void UITableViewCell::layoutSubviews()
{
    UIView::layoutSubviews();
    // Going through contentView() also creates the view if nothing asked for it yet, so every
    // laid-out cell has one.
    contentView()->setFrame(CGRect::make(0, 0, bounds().width(), bounds().height()));
}

std::shared_ptr<UITableViewHeaderFooterView> UITableViewHeaderFooterView::create(CGRect frame)
{
    requireMainThread("UITableViewHeaderFooterView.init");
    return std::shared_ptr<UITableViewHeaderFooterView>(new UITableViewHeaderFooterView(frame));
}

std::shared_ptr<UIView> UITableViewHeaderFooterView::contentView()
{
    return fillingContentView(*this, m_contentView);
}

void UITableViewHeaderFooterView::layoutSubviews()
{
    UIView::layoutSubviews();
    contentView()->setFrame(CGRect::make(0, 0, bounds().width(), bounds().height()));
}

} // namespace UIKit

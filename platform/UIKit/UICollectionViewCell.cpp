/*
 * Implements the cell: it is made on the main thread, its content view is created on first use and
 * reset to the cell's full bounds on every layout pass, reuse clears selection and highlight, and
 * automation properties add the reuse identifier when there is one and the selection state.
 */
#include "UIKit/UICollectionViewCell.h"

#include "UIKit/MainThread.h"

namespace UIKit {

std::shared_ptr<UICollectionViewCell> UICollectionViewCell::create(CGRect frame)
{
    requireMainThread("UICollectionViewCell.init");
    return std::shared_ptr<UICollectionViewCell>(new UICollectionViewCell(frame));
}

std::shared_ptr<UIView> UICollectionViewCell::contentView()
{
    if (!m_contentView) {
        m_contentView = UIView::create(CGRect::make(0, 0, bounds().width(), bounds().height()));
        // Inserted at index 0, ahead of any subviews added to the cell itself.
        insertSubview(m_contentView, 0);
    }
    return m_contentView;
}

void UICollectionViewCell::prepareForReuse()
{
    UICollectionReusableView::prepareForReuse();
    // A recycled cell starts unselected and unhighlighted, so state from its previous item does
    // not carry over.
    m_selected = false;
    m_highlighted = false;
}

void UICollectionViewCell::layoutSubviews()
{
    UICollectionReusableView::layoutSubviews();
    contentView()->setFrame(CGRect::make(0, 0, bounds().width(), bounds().height()));
}

void UICollectionViewCell::automationProperties(Foundation::Value::Dictionary& into) const
{
    UICollectionReusableView::automationProperties(into);
    if (reuseIdentifier())
        into["reuseIdentifier"] = *reuseIdentifier();
    into["selected"] = m_selected;
}

} // namespace UIKit

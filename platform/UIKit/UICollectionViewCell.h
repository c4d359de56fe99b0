// UICollectionViewCell: one item of a collection view.
//
// Its content goes into contentView, a subview that always fills the cell
// (made on first use, so subclasses need no set-up step). Selection and
// highlight are set by the collection view. Main thread only.
//
// Subclasses follow the view pattern: a protected constructor taking the
// frame and a static create() of their own, e.g.
//   static std::shared_ptr<PipToolCollectionViewCell> create(CGRect frame = {})
//   { return std::shared_ptr<PipToolCollectionViewCell>(new PipToolCollectionViewCell(frame)); }
#pragma once

#include "UIKit/UICollectionReusableView.h"

namespace UIKit {

class UICollectionViewCell : public UICollectionReusableView {
public:
    static std::shared_ptr<UICollectionViewCell> create(CGRect frame = CGRect::zero());

    std::shared_ptr<UIView> contentView();

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected) { m_selected = selected; }
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

    void prepareForReuse() override;
    void layoutSubviews() override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    explicit UICollectionViewCell(CGRect frame) : UICollectionReusableView(frame) { }

private:
    std::shared_ptr<UIView> m_contentView;
    bool m_selected { false };
    bool m_highlighted { false };
};

} // namespace UIKit

// UICollectionReusableView: a view that a collection view recycles, and the
// base of its cells.
//
// The collection view sets the reuse identifier when it makes the view and
// calls prepareForReuse() when it hands a recycled view out again. Main
// thread only.
#pragma once

#include "UIKit/UICollectionViewLayout.h"
#include "UIKit/UIView.h"

#include <optional>
#include <string>

namespace UIKit {

class UICollectionReusableView : public UIView {
public:
    static std::shared_ptr<UICollectionReusableView> create(CGRect frame = CGRect::zero());

    const std::optional<std::string>& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::optional<std::string> identifier) { m_reuseIdentifier = std::move(identifier); }

    // Called before a recycled view is handed out again; the base does nothing.
    virtual void prepareForReuse() { }
    virtual void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes) { setFrame(attributes.frame); }

protected:
    explicit UICollectionReusableView(CGRect frame) : UIView(frame) { }

private:
    std::optional<std::string> m_reuseIdentifier;
};

} // namespace UIKit

// UITableViewCell: one row of a table view, and UITableViewHeaderFooterView,
// a section's header or footer view.
//
// Content goes into contentView, a subview that always fills the view (made
// on first use). The table view sets the reuse identifier when it makes one
// and calls prepareForReuse() when it hands a recycled one out again.
// Subclasses add a protected frame constructor and a create() of their own,
// as views do. Main thread only.
#pragma once

#include "UIKit/UIView.h"

#include <optional>
#include <string>

namespace UIKit {

class UITableViewCell : public UIView {
public:
    static std::shared_ptr<UITableViewCell> create(CGRect frame = CGRect::zero());

    std::shared_ptr<UIView> contentView();
    const std::optional<std::string>& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::optional<std::string> identifier) { m_reuseIdentifier = std::move(identifier); }
    virtual void prepareForReuse();

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected) { m_selected = selected; }
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

    void layoutSubviews() override;

protected:
    explicit UITableViewCell(CGRect frame) : UIView(frame) { }

private:
    std::shared_ptr<UIView> m_contentView;
    std::optional<std::string> m_reuseIdentifier;
    bool m_selected { false };
    bool m_highlighted { false };
};

class UITableViewHeaderFooterView : public UIView {
public:
    static std::shared_ptr<UITableViewHeaderFooterView> create(CGRect frame = CGRect::zero());

    std::shared_ptr<UIView> contentView();
    const std::optional<std::string>& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::optional<std::string> identifier) { m_reuseIdentifier = std::move(identifier); }
    virtual void prepareForReuse() { }

    void layoutSubviews() override;

protected:
    explicit UITableViewHeaderFooterView(CGRect frame) : UIView(frame) { }

private:
    std::shared_ptr<UIView> m_contentView;
    std::optional<std::string> m_reuseIdentifier;
};

} // namespace UIKit

// UITableView: a scrolling list of rows in sections, filled by a data source.
//
// The same data flow as the collection view: rows are asked for lazily in
// the layout pass, only for rows whose frames meet the visible rectangle;
// cells leaving the screen or dropped by reloadData() wait in a reuse queue
// per identifier. Rows are stacked top to bottom, each `rowHeight` high
// unless the delegate's heightForRowAt answers; there are no section headers
// on screen (header/footer views only register and dequeue). The data
// source and the delegate are held weakly. tapRowAt() is a finger's tap.
//
// Main thread only.
#pragma once

#include "UIKit/IndexPath.h"
#include "UIKit/VisibleCells.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace UIKit {

class UINib;
class UITableView;

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long numberOfSections(UITableView&) { return 1; }
    virtual long numberOfRowsInSection(UITableView&, long section) = 0;
    virtual std::shared_ptr<UITableViewCell> cellForRowAt(UITableView&, const IndexPath&) = 0;
};

class UITableViewDelegate {
public:
    virtual ~UITableViewDelegate() = default;
    virtual std::optional<CGFloat> heightForRowAt(UITableView&, const IndexPath&) { return std::nullopt; }
    virtual bool shouldHighlightRowAt(UITableView&, const IndexPath&) { return true; }
    virtual void didSelectRowAt(UITableView&, const IndexPath&) { }
    virtual void didDeselectRowAt(UITableView&, const IndexPath&) { }
    virtual void willDisplay(UITableView&, UITableViewCell&, const IndexPath&) { }
};

class UITableView : public UIView {
public:
    enum class Style { plain, grouped, insetGrouped };
    static constexpr CGFloat automaticDimension = -1;
    using CellFactory = std::function<std::shared_ptr<UITableViewCell>(CGRect frame)>;
    using HeaderFooterFactory = std::function<std::shared_ptr<UITableViewHeaderFooterView>(CGRect frame)>;

    static std::shared_ptr<UITableView> create(CGRect frame = CGRect::zero(), Style style = Style::plain);

    Style style() const { return m_style; }
    std::shared_ptr<UITableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource);
    std::shared_ptr<UITableViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate);
    // 44 points by default; automaticDimension counts as the default here.
    CGFloat rowHeight() const { return m_rowHeight; }
    void setRowHeight(CGFloat height);

    void registerNib(std::shared_ptr<UINib> nib, const std::string& reuseIdentifier);
    void registerClass(CellFactory factory, const std::string& reuseIdentifier);
    template<typename Cell>
    void registerClass(const std::string& reuseIdentifier)
    {
        registerClass([](CGRect frame) -> std::shared_ptr<UITableViewCell> { return Cell::create(frame); }, reuseIdentifier);
    }
    void registerNibForHeaderFooterView(std::shared_ptr<UINib> nib, const std::string& reuseIdentifier);
    void registerClassForHeaderFooterView(HeaderFooterFactory factory, const std::string& reuseIdentifier);
    template<typename View>
    void registerClassForHeaderFooterView(const std::string& reuseIdentifier)
    {
        registerClassForHeaderFooterView(
            [](CGRect frame) -> std::shared_ptr<UITableViewHeaderFooterView> { return View::create(frame); }, reuseIdentifier);
    }

    // A recycled or new cell; an identifier nothing was registered for stops the app.
    std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath&);
    // A recycled or new cell, or nullptr when nothing is registered or waiting for the identifier.
    std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    // A new header/footer view, or nullptr when nothing is registered for the identifier.
    std::shared_ptr<UITableViewHeaderFooterView> dequeueReusableHeaderFooterView(const std::string& reuseIdentifier);

    void reloadData();
    long numberOfSections();
    long numberOfRowsInSection(long section);
    CGRect rectForRowAt(const IndexPath&);

    std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::shared_ptr<UITableViewCell> cellForRowAt(const IndexPath&) const;
    std::optional<IndexPath> indexPathFor(const UITableViewCell&) const;

    void selectRowAt(std::optional<IndexPath>, bool animated);
    void deselectRowAt(const IndexPath&, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    bool tapRowAt(const IndexPath&);

    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    CGSize contentSize();
    // Whether the scroll indicators show while scrolling (both by default).
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalScrollIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalScrollIndicator = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalScrollIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalScrollIndicator = shows; }
    // The lines between rows: their inset and colour (kept for drawing; the
    // table draws no separators yet).
    UIEdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(UIEdgeInsets insets) { m_separatorInset = insets; }
    const std::optional<UIColor>& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(std::optional<UIColor> color) { m_separatorColor = std::move(color); }

    void layoutSubviews() override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    UITableView(CGRect frame, Style style) : UIView(frame), m_style(style) { }

private:
    struct CellRegistration {
        std::shared_ptr<UINib> nib;
        CellFactory factory;
    };
    struct HeaderFooterRegistration {
        std::shared_ptr<UINib> nib;
        HeaderFooterFactory factory;
    };

    void prepareRowsIfNeeded();
    void recycle(const IndexPath&, const std::shared_ptr<UITableViewCell>&);
    std::shared_ptr<UITableViewCell> makeCell(const std::string& reuseIdentifier, const CellRegistration&);

    Style m_style;
    std::weak_ptr<UITableViewDataSource> m_dataSource;
    std::weak_ptr<UITableViewDelegate> m_delegate;
    CGFloat m_rowHeight { 44 };
    std::map<std::string, CellRegistration> m_registrations;
    std::map<std::string, HeaderFooterRegistration> m_headerFooterRegistrations;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> m_reuseQueues;
    VisibleCells<UITableViewCell> m_visible;
    std::map<IndexPath, CGRect> m_rowFrames;
    std::vector<long> m_counts;
    CGFloat m_contentHeight { 0 };
    bool m_showsHorizontalScrollIndicator { true };
    bool m_showsVerticalScrollIndicator { true };
    UIEdgeInsets m_separatorInset { 0, 16, 0, 0 };
    std::optional<UIColor> m_separatorColor { UIColor(0.24, 0.24, 0.26, 0.29) };
    bool m_rowsValid { false };
    bool m_reloadPending { false };
    std::optional<IndexPath> m_selected;
};

} // namespace UIKit

// UICollectionView: a scrolling grid of cells placed by a layout, filled by a
// data source, reporting taps to a delegate.
//
// Data flow as on the platform: the data source answers the number of
// sections and items and makes each cell by dequeuing one
// (dequeueReusableCell) for a reuse identifier registered with a nib or a
// cell class. The collection view asks for cells lazily, in its layout pass
// (layoutSubviews, or layoutIfNeeded() to force it), and only for items whose
// frames meet the visible rectangle; cells scrolled out of view or dropped by
// reloadData() go to a reuse queue per identifier and come back through
// prepareForReuse(). reloadData() only marks the data stale; the counts are
// asked again in the next layout pass.
//
// The scroll position is the bounds' origin (contentOffset). The data source
// and the delegate are held weakly. Interfaces with optional methods answer
// std::nullopt (or do nothing) by default, meaning "not implemented".
//
// tapItem(at:) is the host's and the tests' tap on an item: it highlights,
// selects and reports didSelectItemAt as a finger's tap does.
//
// Main thread only. Headers, footers and horizontal scrolling are not built.
#pragma once

#include "UIKit/IndexPath.h"
#include "UIKit/VisibleCells.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UICollectionViewLayout.h"
#include "UIKit/UIView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace UIKit {

class UICollectionView;
class UINib;

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual long numberOfSections(UICollectionView&) { return 1; }
    virtual long numberOfItemsInSection(UICollectionView&, long section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView&, const IndexPath&) = 0;
};

class UICollectionViewDelegate {
public:
    virtual ~UICollectionViewDelegate() = default;
    virtual bool shouldHighlightItemAt(UICollectionView&, const IndexPath&) { return true; }
    virtual bool shouldSelectItemAt(UICollectionView&, const IndexPath&) { return true; }
    virtual void didSelectItemAt(UICollectionView&, const IndexPath&) { }
    virtual void didDeselectItemAt(UICollectionView&, const IndexPath&) { }
    virtual void willDisplay(UICollectionView&, UICollectionViewCell&, const IndexPath&) { }
    virtual void didEndDisplaying(UICollectionView&, UICollectionViewCell&, const IndexPath&) { }
};

// The flow layout's metrics per item and section; an answer of nullopt
// leaves the layout's own value.
class UICollectionViewDelegateFlowLayout : public virtual UICollectionViewDelegate {
public:
    virtual std::optional<CGSize> sizeForItemAt(UICollectionView&, UICollectionViewLayout&, const IndexPath&)
    {
        return std::nullopt;
    }
    virtual std::optional<UIEdgeInsets> insetForSectionAt(UICollectionView&, UICollectionViewLayout&, long)
    {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewLayout&, long)
    {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> minimumInteritemSpacingForSectionAt(UICollectionView&, UICollectionViewLayout&, long)
    {
        return std::nullopt;
    }
};

class UICollectionView : public UIView {
public:
    enum class ScrollPosition { none, top, centeredVertically, bottom };
    using CellFactory = std::function<std::shared_ptr<UICollectionViewCell>(CGRect frame)>;

    // With a new flow layout (as a nib makes one).
    static std::shared_ptr<UICollectionView> create(CGRect frame = CGRect::zero());
    static std::shared_ptr<UICollectionView> create(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout);

    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout);

    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource);
    std::shared_ptr<UICollectionViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);

    // Registration: the nib's first top-level object must be a cell.
    void registerNib(std::shared_ptr<UINib> nib, const std::string& reuseIdentifier);
    void registerClass(CellFactory factory, const std::string& reuseIdentifier);
    template<typename Cell>
    void registerClass(const std::string& reuseIdentifier)
    {
        registerClass([](CGRect frame) -> std::shared_ptr<UICollectionViewCell> { return Cell::create(frame); },
            reuseIdentifier);
    }
    // A recycled cell for the identifier, or a new one; unregistered identifiers stop the app.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath&);

    // Supplementary views (headers, footers) of a kind. The flow layout here
    // places none, so these only register and make them.
    static constexpr const char* elementKindSectionHeader = "UICollectionElementKindSectionHeader";
    static constexpr const char* elementKindSectionFooter = "UICollectionElementKindSectionFooter";
    using ReusableViewFactory = std::function<std::shared_ptr<UICollectionReusableView>(CGRect frame)>;
    void registerNibForSupplementaryView(std::shared_ptr<UINib> nib, const std::string& kind, const std::string& reuseIdentifier);
    void registerClassForSupplementaryView(ReusableViewFactory factory, const std::string& kind, const std::string& reuseIdentifier);
    template<typename View>
    void registerClassForSupplementaryView(const std::string& kind, const std::string& reuseIdentifier)
    {
        registerClassForSupplementaryView(
            [](CGRect frame) -> std::shared_ptr<UICollectionReusableView> { return View::create(frame); }, kind, reuseIdentifier);
    }
    std::shared_ptr<UICollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind,
        const std::string& reuseIdentifier, const IndexPath&);

    void reloadData();
    long numberOfSections();
    long numberOfItemsInSection(long section);

    // Batch updates: the data source must already answer the new counts.
    void insertItemsAt(const std::vector<IndexPath>&);
    void deleteItemsAt(const std::vector<IndexPath>&);
    void reloadItemsAt(const std::vector<IndexPath>&);

    // Cells on screen (after the last layout pass), in index-path order.
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    // The visible cell of the item, or nullptr.
    std::shared_ptr<UICollectionViewCell> cellForItemAt(const IndexPath&) const;
    std::optional<IndexPath> indexPathFor(const UICollectionViewCell&) const;
    // The item under a point in the collection view's (content) coordinates.
    std::optional<IndexPath> indexPathForItemAt(CGPoint);
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAt(const IndexPath&);

    // Selection set from code: no delegate calls, as on the platform.
    void selectItemAt(std::optional<IndexPath>, bool animated, ScrollPosition);
    void deselectItemAt(const IndexPath&, bool animated);
    std::vector<IndexPath> indexPathsForSelectedItems() const { return { m_selected.begin(), m_selected.end() }; }
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool value) { m_allowsSelection = value; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool value) { m_allowsMultipleSelection = value; }

    // A finger's tap on the item; false when nothing was selected.
    bool tapItemAt(const IndexPath&);

    // Scrolling.
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    CGSize contentSize();
    UIEdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(UIEdgeInsets insets);
    // Whether the scroll indicators show while scrolling (both by default).
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalScrollIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalScrollIndicator = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalScrollIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalScrollIndicator = shows; }

    void layoutSubviews() override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout);

private:
    struct Registration {
        std::shared_ptr<UINib> nib;
        CellFactory factory;
        ReusableViewFactory viewFactory;
    };

    void refreshCountsIfNeeded();
    void prepareLayoutIfNeeded();
    void recycle(const IndexPath&, const std::shared_ptr<UICollectionViewCell>&);
    void recycleAll();
    void applyUpdate(const std::vector<IndexPath>& changed, long sign);
    std::shared_ptr<UICollectionViewCell> makeCell(const std::string& reuseIdentifier, const Registration&);

    std::shared_ptr<UICollectionViewLayout> m_layout;
    std::weak_ptr<UICollectionViewDataSource> m_dataSource;
    std::weak_ptr<UICollectionViewDelegate> m_delegate;
    std::map<std::string, Registration> m_registrations;
    std::map<std::string, std::vector<std::shared_ptr<UICollectionViewCell>>> m_reuseQueues;
    VisibleCells<UICollectionViewCell> m_visible;
    std::set<IndexPath> m_selected;
    std::vector<long> m_counts;
    bool m_countsValid { false };
    bool m_reloadPending { false };
    CGSize m_preparedSize { -1, -1 };
    std::map<std::string, Registration> m_supplementaryRegistrations; // by "<kind>/<identifier>"
    UIEdgeInsets m_contentInset;
    bool m_showsHorizontalScrollIndicator { true };
    bool m_showsVerticalScrollIndicator { true };
    bool m_allowsSelection { true };
    bool m_allowsMultipleSelection { false };
};

} // namespace UIKit

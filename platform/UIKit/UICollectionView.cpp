/*
 * Runs a collection view that asks its data source for counts and cells and its layout for item
 * positions. It keeps on screen only the cells the layout places inside the visible bounds. Counts
 * are cached in m_counts until reloadData() or an update invalidates them, and the layout is
 * prepared lazily before any query that needs positions. layoutSubviews() reconciles m_visible
 * with the layout's attributes. It recycles cells that left the view into per-identifier queues,
 * which dequeueReusableCell() draws from. Insertions and deletions check the new counts against
 * the old ones, then remap visible cells and the selection to their new index paths.
 */
#include "UIKit/UICollectionView.h"

#include "Foundation/Check.h"
#include "UIKit/MainThread.h"
#include "UIKit/RegisteredView.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UINib.h"

#include <algorithm>

namespace UIKit {

// Marks the layout for a fresh prepare() and asks the owning collection view, if still alive, to
// lay out again; the prepare itself happens in prepareLayoutIfNeeded().
void UICollectionViewLayout::invalidateLayout()
{
    m_needsPrepare = true;
    if (auto collection = collectionView())
        collection->setNeedsLayout();
}

UICollectionView::UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout)
    : UIView(frame), m_layout(std::move(layout))
{
}

std::shared_ptr<UICollectionView> UICollectionView::create(CGRect frame)
{
    // Without a layout argument, a flow layout is used.
    return create(frame, UICollectionViewFlowLayout::create());
}

std::shared_ptr<UICollectionView> UICollectionView::create(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout)
{
    requireMainThread("UICollectionView.init");
    QS_CHECK(layout != nullptr, "UICollectionView must be initialized with a non-nil layout parameter");
    auto collection = std::shared_ptr<UICollectionView>(new UICollectionView(frame, layout));
    // The layout keeps a back reference to its collection view, which invalidateLayout() uses to
    // request a relayout.
    layout->m_collectionView = collection;
    return collection;
}

void UICollectionView::setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout)
{
    requireMainThread("UICollectionView.collectionViewLayout");
    QS_CHECK(layout != nullptr, "UICollectionView: the layout must not be nil");
    // The old layout forgets this view, so its later invalidations no longer reach it.
    if (m_layout)
        m_layout->m_collectionView.reset();
    m_layout = std::move(layout);
    // shared_from_this() requires the view to be owned by a shared_ptr, as create() arranges.
    m_layout->m_collectionView = std::static_pointer_cast<UICollectionView>(shared_from_this());
    m_layout->invalidateLayout();
}

void UICollectionView::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource)
{
    requireMainThread("UICollectionView.dataSource");
    // Setting a data source discards cached counts, cells and selection through reloadData().
    m_dataSource = dataSource;
    reloadData();
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate)
{
    requireMainThread("UICollectionView.delegate");
    m_delegate = delegate;
    m_layout->invalidateLayout();
}

void UICollectionView::registerNib(std::shared_ptr<UINib> nib, const std::string& reuseIdentifier)
{
    requireMainThread("UICollectionView.registerNib");
    // Queued cells of the old registration are dropped, so dequeue never hands out a cell of the
    // replaced kind. Cells already on screen stay until recycled, and recycle() queues them again
    // only if the identifier is still registered.
    m_reuseQueues.erase(reuseIdentifier);
    if (!nib) {
        m_registrations.erase(reuseIdentifier);
        return;
    }
    m_registrations[reuseIdentifier] = { std::move(nib), {}, {} };
}

void UICollectionView::registerClass(CellFactory factory, const std::string& reuseIdentifier)
{
    requireMainThread("UICollectionView.registerClass");
    m_reuseQueues.erase(reuseIdentifier);
    if (!factory) {
        m_registrations.erase(reuseIdentifier);
        return;
    }
    m_registrations[reuseIdentifier] = { nullptr, std::move(factory), {} };
}

std::shared_ptr<UICollectionViewCell> UICollectionView::makeCell(const std::string& reuseIdentifier,
    const Registration& registration)
{
    return makeRegisteredView<UICollectionViewCell>(registration.nib, registration.factory, CGRect::zero(), reuseIdentifier,
        "UICollectionViewCell", "UICollectionView", "cell");
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCell(const std::string& reuseIdentifier,
    const IndexPath&)
{
    requireMainThread("UICollectionView.dequeueReusableCell");
    auto registration = m_registrations.find(reuseIdentifier);
    // Dequeuing an unregistered identifier is fatal.
    if (registration == m_registrations.end())
        Foundation::fatalError("could not dequeue a view of kind: UICollectionElementKindCell with identifier "
                               + reuseIdentifier
                               + " - must register a nib or a class for the identifier or connect a prototype cell in "
                                 "a storyboard");
    auto& queue = m_reuseQueues[reuseIdentifier];
    if (!queue.empty()) {
        // The most recently recycled cell is reused first.
        auto cell = queue.back();
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    return makeCell(reuseIdentifier, registration->second);
}

void UICollectionView::registerNibForSupplementaryView(std::shared_ptr<UINib> nib, const std::string& kind,
    const std::string& reuseIdentifier)
{
    requireMainThread("UICollectionView.registerNibForSupplementaryView");
    if (!nib) {
        // Supplementary registrations are keyed by kind and identifier joined with a slash.
        m_supplementaryRegistrations.erase(kind + "/" + reuseIdentifier);
        return;
    }
    m_supplementaryRegistrations[kind + "/" + reuseIdentifier] = { std::move(nib), {}, {} };
}

void UICollectionView::registerClassForSupplementaryView(ReusableViewFactory factory, const std::string& kind,
    const std::string& reuseIdentifier)
{
    requireMainThread("UICollectionView.registerClassForSupplementaryView");
    if (!factory) {
        m_supplementaryRegistrations.erase(kind + "/" + reuseIdentifier);
        return;
    }
    m_supplementaryRegistrations[kind + "/" + reuseIdentifier] = { nullptr, {}, std::move(factory) };
}

std::shared_ptr<UICollectionReusableView> UICollectionView::dequeueReusableSupplementaryView(const std::string& kind,
    const std::string& reuseIdentifier, const IndexPath&)
{
    requireMainThread("UICollectionView.dequeueReusableSupplementaryView");
    auto found = m_supplementaryRegistrations.find(kind + "/" + reuseIdentifier);
    if (found == m_supplementaryRegistrations.end())
        Foundation::fatalError("could not dequeue a view of kind: " + kind + " with identifier " + reuseIdentifier
                               + " - must register a nib or a class for the identifier or connect a prototype cell in "
                                 "a storyboard");
    // Supplementary views are never queued: every dequeue makes a new view.
    return makeRegisteredView<UICollectionReusableView>(found->second.nib, found->second.viewFactory, CGRect::zero(),
        reuseIdentifier, "UICollectionReusableView", "UICollectionView", "view");
}

void UICollectionView::reloadData()
{
    requireMainThread("UICollectionView.reloadData");
    // Visible cells are not dropped here: the next layoutSubviews() recycles every one, and counts
    // are fetched again on next use. The selection, by contrast, is cleared at once.
    m_countsValid = false;
    m_reloadPending = true;
    m_selected.clear();
    m_layout->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::refreshCountsIfNeeded()
{
    if (m_countsValid)
        return;
    m_countsValid = true; // before asking: a data source may ask for counts itself
    m_counts.clear();
    auto source = dataSource();
    if (!source)
        return;
    // Negative counts from the data source are treated as zero.
    long sections = std::max(0L, source->numberOfSections(*this));
    for (long section = 0; section < sections; ++section)
        m_counts.push_back(std::max(0L, source->numberOfItemsInSection(*this, section)));
    // Changed counts move item positions, so the layout must prepare again.
    m_layout->invalidateLayout();
}

long UICollectionView::numberOfSections()
{
    refreshCountsIfNeeded();
    return long(m_counts.size());
}

long UICollectionView::numberOfItemsInSection(long section)
{
    refreshCountsIfNeeded();
    // An out-of-range section answers zero instead of failing.
    if (section < 0 || std::size_t(section) >= m_counts.size())
        return 0;
    return m_counts[std::size_t(section)];
}

void UICollectionView::prepareLayoutIfNeeded()
{
    refreshCountsIfNeeded();
    CGSize size = bounds().size;
    // The layout is also prepared again when the bounds size changes, since item positions can
    // depend on the available size.
    if (m_layout->needsPrepare() || size != m_preparedSize) {
        // The flag is cleared before prepare(), so an invalidation made during prepare() is kept
        // for the next pass.
        m_layout->m_needsPrepare = false;
        m_preparedSize = size;
        m_layout->prepare();
    }
}

void UICollectionView::recycle(const IndexPath& indexPath, const std::shared_ptr<UICollectionViewCell>& cell)
{
    // The cell is taken off screen, then the delegate is told, and only then is it queued, so it
    // is never handed out while still displayed.
    cell->removeFromSuperview();
    if (auto delegate = this->delegate())
        delegate->didEndDisplaying(*this, *cell, indexPath);
    // A cell whose identifier has since been unregistered is simply released.
    if (cell->reuseIdentifier() && m_registrations.count(*cell->reuseIdentifier()))
        m_reuseQueues[*cell->reuseIdentifier()].push_back(cell);
}

void UICollectionView::recycleAll()
{
    // m_visible is moved out first, so it is already empty while delegate callbacks run.
    auto visible = std::move(m_visible);
    m_visible.clear();
    for (auto& [indexPath, cell] : visible)
        recycle(indexPath, cell);
}

void UICollectionView::layoutSubviews()
{
    UIView::layoutSubviews();
    // Keeps the view alive through data source and delegate callbacks that might release it.
    auto keep = shared_from_this();
    if (m_reloadPending) {
        m_reloadPending = false;
        // A pending reload recycles every cell, so each one is fetched from the data source again.
        recycleAll();
    }
    prepareLayoutIfNeeded();

    // The bounds origin is the content offset, so this rectangle is the visible part of the
    // content.
    CGRect visibleRect { bounds().origin, bounds().size };
    auto attributes = m_layout->layoutAttributesForElementsIn(visibleRect);
    std::set<IndexPath> wanted;
    for (auto& item : attributes)
        wanted.insert(item.indexPath);
    // Cells whose index paths the layout no longer places in view are recycled first, so they can
    // be dequeued for new items below.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        auto [indexPath, cell] = *it;
        it = m_visible.erase(it);
        recycle(indexPath, cell);
    }

    auto source = dataSource();
    for (auto& item : attributes) {
        if (auto existing = m_visible.find(item.indexPath); existing != m_visible.end()) {
            // Cells already on screen are only repositioned; the data source is not asked again.
            existing->second->applyLayoutAttributes(item);
            continue;
        }
        // Without a data source no new cells are made, though existing ones were repositioned
        // above.
        if (!source)
            break;
        auto cell = source->cellForItemAt(*this, item.indexPath);
        QS_CHECK(cell != nullptr, "the collection view's data source returned nil from -collectionView:cellForItemAtIndexPath: for index path "
                + item.indexPath.description());
        // A cell without a reuse identifier could never be queued for reuse by recycle().
        QS_CHECK(cell->reuseIdentifier().has_value(),
            "the cell returned from -collectionView:cellForItemAtIndexPath: does not have a reuseIdentifier - cells must "
            "be retrieved by calling -dequeueReusableCellWithReuseIdentifier:forIndexPath:");
        cell->applyLayoutAttributes(item);
        // Selection is reapplied from m_selected, since a recycled cell may carry another item's
        // state.
        cell->setSelected(m_selected.count(item.indexPath) > 0);
        if (cell->superview().get() != this)
            addSubview(cell);
        m_visible[item.indexPath] = cell;
        if (auto delegate = this->delegate())
            delegate->willDisplay(*this, *cell, item.indexPath);
    }
}

void UICollectionView::applyUpdate(const std::vector<IndexPath>& changed, long sign)
{
    // If counts were never fetched, there is nothing to compare against, so the update is accepted
    // without validation.
    if (!m_countsValid) {
        refreshCountsIfNeeded();
        setNeedsLayout();
        return;
    }
    auto oldCounts = m_counts;
    m_countsValid = false;
    refreshCountsIfNeeded();
    std::map<long, std::vector<long>> bySection;
    for (auto& indexPath : changed)
        bySection[indexPath.section()].push_back(indexPath.item());
    for (auto& [section, items] : bySection)
        std::sort(items.begin(), items.end());

    // Inserting or deleting items must not change the number of sections.
    if (oldCounts.size() != m_counts.size())
        Foundation::fatalError("Invalid update: invalid number of sections. The number of sections contained in the "
                               "collection view after the update (" + std::to_string(m_counts.size())
                               + ") must be equal to the number of sections contained in the collection view before the "
                                 "update (" + std::to_string(oldCounts.size()) + ")");
    for (std::size_t section = 0; section < m_counts.size(); ++section) {
        long changes = long(bySection.count(long(section)) ? bySection[long(section)].size() : 0);
        // Example: a section that had 5 items, with 2 inserted, must now report 7; a duplicated
        // index path in the list is counted each time.
        long expected = oldCounts[section] + sign * changes;
        if (expected != m_counts[section])
            Foundation::fatalError("Invalid update: invalid number of items in section " + std::to_string(section)
                                   + ". The number of items contained in an existing section after the update ("
                                   + std::to_string(m_counts[section])
                                   + ") must be equal to the number of items contained in that section before the "
                                     "update (" + std::to_string(oldCounts[section])
                                   + "), plus or minus the number of items inserted or deleted from that section ("
                                   + std::to_string(sign > 0 ? changes : 0) + " inserted, "
                                   + std::to_string(sign < 0 ? changes : 0) + " deleted).");
    }

    // Old index path -> new one (nullopt: deleted).
    auto remap = [&](const IndexPath& old) -> std::optional<IndexPath> {
        // Sections without changes keep their index paths.
        auto found = bySection.find(old.section());
        if (found == bySection.end())
            return old;
        long item = old.item();
        if (sign < 0) {
            if (std::binary_search(found->second.begin(), found->second.end(), item))
                return std::nullopt;
            // Deletion: a surviving item moves up by the number of deleted items before it.
            // Example: deleting items 1 and 3 turns old item 4 into 2 and drops old item 3.
            long before = long(std::lower_bound(found->second.begin(), found->second.end(), item) - found->second.begin());
            return IndexPath(item - before, old.section());
        }
        // Insertion: the sorted inserted positions are new indexes, so each one at or before the
        // running index pushes it down. Example: inserting at 1 and 3, old item 2 becomes 3 after
        // the first and 4 after the second.
        for (long inserted : found->second) {
            if (inserted <= item)
                ++item;
        }
        return IndexPath(item, old.section());
    };

    auto visible = std::move(m_visible);
    m_visible.clear();
    // Visible cells keep their cell object under the new index path; cells of deleted items are
    // recycled.
    for (auto& [indexPath, cell] : visible) {
        if (auto moved = remap(indexPath))
            m_visible[*moved] = cell;
        else
            recycle(indexPath, cell);
    }
    std::set<IndexPath> selected;
    // The selection is remapped the same way, and deleted items leave it.
    for (auto& indexPath : m_selected) {
        if (auto moved = remap(indexPath))
            selected.insert(*moved);
    }
    m_selected = std::move(selected);
    m_layout->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::insertItemsAt(const std::vector<IndexPath>& indexPaths)
{
    requireMainThread("UICollectionView.insertItems");
    applyUpdate(indexPaths, +1);
}

void UICollectionView::deleteItemsAt(const std::vector<IndexPath>& indexPaths)
{
    requireMainThread("UICollectionView.deleteItems");
    applyUpdate(indexPaths, -1);
}

void UICollectionView::reloadItemsAt(const std::vector<IndexPath>& indexPaths)
{
    requireMainThread("UICollectionView.reloadItems");
    for (auto& indexPath : indexPaths) {
        // Only visible cells are affected; removing them makes the next layout pass ask the data
        // source for fresh cells.
        auto found = m_visible.find(indexPath);
        if (found == m_visible.end())
            continue;
        auto cell = found->second;
        m_visible.erase(found);
        recycle(indexPath, cell);
    }
    setNeedsLayout();
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() const
{
    return cellsOf(m_visible);
}

std::vector<IndexPath> UICollectionView::indexPathsForVisibleItems() const
{
    return indexPathsOf(m_visible);
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAt(const IndexPath& indexPath) const
{
    return cellAt(m_visible, indexPath);
}

std::optional<IndexPath> UICollectionView::indexPathFor(const UICollectionViewCell& cell) const
{
    return indexPathOf(m_visible, cell);
}

std::optional<IndexPath> UICollectionView::indexPathForItemAt(CGPoint point)
{
    prepareLayoutIfNeeded();
    // Asks the layout only for a 1x1 rect at the point, then requires the frame to contain it; the
    // first match in the layout's order wins.
    for (auto& item : m_layout->layoutAttributesForElementsIn(CGRect { point, { 1, 1 } })) {
        if (item.frame.contains(point))
            return item.indexPath;
    }
    return std::nullopt;
}

std::optional<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAt(const IndexPath& indexPath)
{
    prepareLayoutIfNeeded();
    return m_layout->layoutAttributesForItemAt(indexPath);
}

void UICollectionView::selectItemAt(std::optional<IndexPath> indexPath, bool, ScrollPosition)
{
    requireMainThread("UICollectionView.selectItem");
    // Passing no index path, or any path in single-selection mode, first clears the whole
    // selection, even when selection is disallowed.
    if (!indexPath || !m_allowsMultipleSelection) {
        for (auto& selected : m_selected) {
            if (auto cell = cellForItemAt(selected))
                cell->setSelected(false);
        }
        m_selected.clear();
    }
    if (!indexPath || !m_allowsSelection)
        return;
    m_selected.insert(*indexPath);
    if (auto cell = cellForItemAt(*indexPath))
        cell->setSelected(true);
}

void UICollectionView::deselectItemAt(const IndexPath& indexPath, bool)
{
    requireMainThread("UICollectionView.deselectItem");
    m_selected.erase(indexPath);
    if (auto cell = cellForItemAt(indexPath))
        cell->setSelected(false);
}

bool UICollectionView::tapItemAt(const IndexPath& indexPath)
{
    requireMainThread("UICollectionView.tapItem");
    auto keep = shared_from_this();
    // Layout runs first, so counts and visible cells are current before the checks.
    layoutIfNeeded();
    if (!m_allowsSelection || isHidden() || !isUserInteractionEnabled())
        return false;
    // Out-of-range index paths are refused, judged by the cached counts.
    if (indexPath.section() < 0 || indexPath.section() >= numberOfSections() || indexPath.item() < 0
        || indexPath.item() >= numberOfItemsInSection(indexPath.section()))
        return false;
    auto delegate = this->delegate();
    if (delegate && !delegate->shouldHighlightItemAt(*this, indexPath))
        return false;
    if (auto cell = cellForItemAt(indexPath)) {
        // The highlight is switched on and straight off again, so no highlighted appearance
        // remains.
        cell->setHighlighted(true);
        cell->setHighlighted(false);
    }
    // In multiple selection, tapping a selected item deselects it and reports that, instead of
    // selecting it.
    if (m_allowsMultipleSelection && m_selected.count(indexPath)) {
        deselectItemAt(indexPath, true);
        if (delegate)
            delegate->didDeselectItemAt(*this, indexPath);
        return true;
    }
    if (delegate && !delegate->shouldSelectItemAt(*this, indexPath))
        return false;
    if (!m_allowsMultipleSelection) {
        // Iterates over a copy, since deselectItemAt() erases from m_selected.
        auto previous = m_selected;
        for (auto& other : previous) {
            if (other == indexPath)
                continue;
            deselectItemAt(other, true);
            if (delegate)
                delegate->didDeselectItemAt(*this, other);
        }
    }
    m_selected.insert(indexPath);
    if (auto cell = cellForItemAt(indexPath))
        cell->setSelected(true);
    if (delegate)
        delegate->didSelectItemAt(*this, indexPath);
    return true;
}

void UICollectionView::setContentOffset(CGPoint offset)
{
    requireMainThread("UICollectionView.contentOffset");
    CGRect current = bounds();
    // The offset is stored as the bounds origin; the layout pass then fills in cells for the new
    // visible rect.
    setBounds(CGRect { offset, current.size });
    setNeedsLayout();
}

CGSize UICollectionView::contentSize()
{
    prepareLayoutIfNeeded();
    return m_layout->collectionViewContentSize();
}

void UICollectionView::setContentInset(UIEdgeInsets insets)
{
    requireMainThread("UICollectionView.contentInset");
    CGPoint offset = contentOffset();
    // Content at rest keeps resting against the new insets.
    if (offset.x == -m_contentInset.left && offset.y == -m_contentInset.top)
        setContentOffset({ -insets.left, -insets.top });
    // Stored only after the check above, which compares against the old insets. Example: with an
    // old top inset of 0 and offset (0, 0), a new top inset of 64 moves the offset to (0, -64).
    m_contentInset = insets;
    m_layout->invalidateLayout();
}

void UICollectionView::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIView::automationProperties(into);
    Foundation::Value::Array counts;
    // Reports the cached counts as they stand, without fetching them again.
    for (long count : m_counts)
        counts.emplace_back(count);
    into["itemCounts"] = counts;
    Foundation::Value::Array selected;
    // Each selected item is written as a [section, item] pair.
    for (auto& indexPath : m_selected) {
        Foundation::Value::Array pair;
        pair.emplace_back(indexPath.section());
        pair.emplace_back(indexPath.item());
        selected.emplace_back(std::move(pair));
    }
    into["selectedItems"] = selected;
}

} // namespace UIKit

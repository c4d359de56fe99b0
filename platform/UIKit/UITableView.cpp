/*
 * Shows rows from a data source in one column, placing cells only for rows whose frames cross the
 * visible bounds. prepareRowsIfNeeded computes row counts and frames lazily. reloadData,
 * setDelegate, setRowHeight or a width change mark them stale. layoutSubviews recycles cells that
 * left the bounds into per-identifier reuse queues and asks the data source for rows that came
 * into view. Selection is one optional index path kept apart from the cells.
 */
#include "UIKit/UITableView.h"

#include "Foundation/Check.h"
#include "UIKit/MainThread.h"
#include "UIKit/RegisteredView.h"
#include "UIKit/UINib.h"

#include <algorithm>

namespace UIKit {

namespace {

// Fallback height: a new cell's frame uses it when rowHeight is not positive, and any row whose
// height comes out negative gets it.
constexpr CGFloat defaultRowHeight = 44;

} // namespace

std::shared_ptr<UITableView> UITableView::create(CGRect frame, Style style)
{
    requireMainThread("UITableView.init");
    return std::shared_ptr<UITableView>(new UITableView(frame, style));
}

void UITableView::setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource)
{
    requireMainThread("UITableView.dataSource");
    m_dataSource = dataSource;
    reloadData();
}

void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate)
{
    requireMainThread("UITableView.delegate");
    m_delegate = delegate;
    // The delegate may give row heights, so only frames are recomputed at the next layout; cells
    // and selection stay.
    m_rowsValid = false;
    setNeedsLayout();
}

void UITableView::setRowHeight(CGFloat height)
{
    requireMainThread("UITableView.rowHeight");
    m_rowHeight = height;
    m_rowsValid = false;
    setNeedsLayout();
}

void UITableView::registerNib(std::shared_ptr<UINib> nib, const std::string& reuseIdentifier)
{
    requireMainThread("UITableView.registerNib");
    // Re-registering drops the identifier's queued cells, so later dequeues build from the new
    // registration; a null nib or factory unregisters. Cells on screen still queue under the
    // identifier when recycled.
    m_reuseQueues.erase(reuseIdentifier);
    if (nib)
        m_registrations[reuseIdentifier] = { std::move(nib), {} };
    else
        m_registrations.erase(reuseIdentifier);
}

void UITableView::registerClass(CellFactory factory, const std::string& reuseIdentifier)
{
    requireMainThread("UITableView.registerClass");
    m_reuseQueues.erase(reuseIdentifier);
    if (factory)
        m_registrations[reuseIdentifier] = { nullptr, std::move(factory) };
    else
        m_registrations.erase(reuseIdentifier);
}

void UITableView::registerNibForHeaderFooterView(std::shared_ptr<UINib> nib, const std::string& reuseIdentifier)
{
    requireMainThread("UITableView.registerNibForHeaderFooterView");
    // Header and footer views are never queued; each dequeue builds a new one.
    if (nib)
        m_headerFooterRegistrations[reuseIdentifier] = { std::move(nib), {} };
    else
        m_headerFooterRegistrations.erase(reuseIdentifier);
}

void UITableView::registerClassForHeaderFooterView(HeaderFooterFactory factory, const std::string& reuseIdentifier)
{
    requireMainThread("UITableView.registerClassForHeaderFooterView");
    if (factory)
        m_headerFooterRegistrations[reuseIdentifier] = { nullptr, std::move(factory) };
    else
        m_headerFooterRegistrations.erase(reuseIdentifier);
}

std::shared_ptr<UITableViewCell> UITableView::makeCell(const std::string& reuseIdentifier, const CellRegistration& registration)
{
    auto frame = CGRect::make(0, 0, bounds().width(), m_rowHeight > 0 ? m_rowHeight : defaultRowHeight);
    return makeRegisteredView<UITableViewCell>(registration.nib, registration.factory, frame, reuseIdentifier, "UITableViewCell",
        "UITableView", "cell");
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& reuseIdentifier)
{
    requireMainThread("UITableView.dequeueReusableCell");
    // operator[] makes an empty queue for a new identifier. Queued cells come back last in, first
    // out, after prepareForReuse. Only an empty queue falls back to the registration, and no
    // registration gives nullptr.
    auto& queue = m_reuseQueues[reuseIdentifier];
    if (!queue.empty()) {
        auto cell = queue.back();
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto registration = m_registrations.find(reuseIdentifier);
    if (registration == m_registrations.end())
        return nullptr;
    return makeCell(reuseIdentifier, registration->second);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath&)
{
    // This overload demands a registration even when a queued cell exists, and calls fatalError
    // without one; the index path is not used.
    if (!m_registrations.count(reuseIdentifier))
        Foundation::fatalError("unable to dequeue a cell with identifier " + reuseIdentifier
                               + " - must register a nib or a class for the identifier or connect a prototype cell in a "
                                 "storyboard");
    return dequeueReusableCell(reuseIdentifier);
}

std::shared_ptr<UITableViewHeaderFooterView> UITableView::dequeueReusableHeaderFooterView(const std::string& reuseIdentifier)
{
    requireMainThread("UITableView.dequeueReusableHeaderFooterView");
    auto registration = m_headerFooterRegistrations.find(reuseIdentifier);
    if (registration == m_headerFooterRegistrations.end())
        return nullptr;
    return makeRegisteredView<UITableViewHeaderFooterView>(registration->second.nib, registration->second.factory, CGRect::zero(),
        reuseIdentifier, "UITableViewHeaderFooterView", "UITableView", "view");
}

void UITableView::reloadData()
{
    requireMainThread("UITableView.reloadData");
    m_rowsValid = false;
    // Visible cells are recycled by the next layoutSubviews, which sees this flag, not here.
    m_reloadPending = true;
    m_selected.reset();
    setNeedsLayout();
}

void UITableView::prepareRowsIfNeeded()
{
    if (m_rowsValid)
        return;
    // Marked valid first, so with no data source the cleared, empty rows count as computed until
    // something marks them stale again.
    m_rowsValid = true;
    m_counts.clear();
    m_rowFrames.clear();
    m_contentHeight = 0;
    auto source = dataSource();
    if (!source)
        return;
    auto delegate = this->delegate();
    const CGFloat width = bounds().width();
    // Negative counts become 0. Rows stack top to bottom across sections with no gaps: sections of
    // 2 and 1 rows at height 44 give frames at y 0, 44 and 88, and a content height of 132.
    long sections = std::max(0L, source->numberOfSections(*this));
    for (long section = 0; section < sections; ++section)
        m_counts.push_back(std::max(0L, source->numberOfRowsInSection(*this, section)));
    for (long section = 0; section < sections; ++section) {
        for (long row = 0; row < m_counts[std::size_t(section)]; ++row) {
            IndexPath indexPath(row, section);
            std::optional<CGFloat> height;
            if (delegate)
                height = delegate->heightForRowAt(*this, indexPath);
            // The delegate's height wins, else rowHeight; a negative result becomes 44 while zero
            // stays zero.
            CGFloat rowHeight = height.value_or(m_rowHeight);
            if (rowHeight < 0)
                rowHeight = defaultRowHeight;
            m_rowFrames[indexPath] = CGRect::make(0, m_contentHeight, width, rowHeight);
            m_contentHeight += rowHeight;
        }
    }
}

long UITableView::numberOfSections()
{
    prepareRowsIfNeeded();
    return long(m_counts.size());
}

long UITableView::numberOfRowsInSection(long section)
{
    prepareRowsIfNeeded();
    if (section < 0 || std::size_t(section) >= m_counts.size())
        return 0;
    return m_counts[std::size_t(section)];
}

CGRect UITableView::rectForRowAt(const IndexPath& indexPath)
{
    prepareRowsIfNeeded();
    auto found = m_rowFrames.find(indexPath);
    return found == m_rowFrames.end() ? CGRect::zero() : found->second;
}

void UITableView::recycle(const IndexPath&, const std::shared_ptr<UITableViewCell>& cell)
{
    cell->removeFromSuperview();
    // Only cells with a reuse identifier are queued; the others just leave the view.
    if (cell->reuseIdentifier())
        m_reuseQueues[*cell->reuseIdentifier()].push_back(cell);
}

void UITableView::layoutSubviews()
{
    UIView::layoutSubviews();
    auto keep = shared_from_this();
    // Frames were built at the first row's width, so any other bounds width marks them stale and
    // rows are rebuilt. With no rows the comparison is always equal.
    if (bounds().width() != (m_rowFrames.empty() ? bounds().width() : m_rowFrames.begin()->second.width()))
        m_rowsValid = false;
    if (m_reloadPending) {
        m_reloadPending = false;
        // After reloadData every visible cell is recycled before rows are recomputed, so each
        // visible row is asked of the data source anew.
        auto visible = std::move(m_visible);
        m_visible.clear();
        for (auto& [indexPath, cell] : visible)
            recycle(indexPath, cell);
    }
    prepareRowsIfNeeded();

    CGRect visibleRect { bounds().origin, bounds().size };
    std::vector<std::pair<IndexPath, CGRect>> wanted;
    for (auto& [indexPath, frame] : m_rowFrames) {
        // Overlap is strict at both edges. With bounds y 0 to 100 and 44-point rows, the rows at
        // 0, 44 and 88 are wanted, while a row starting at 132, or exactly at 100, is not.
        if (frame.minY() < visibleRect.maxY() && frame.maxY() > visibleRect.minY())
            wanted.emplace_back(indexPath, frame);
    }
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        bool keepCell = std::any_of(wanted.begin(), wanted.end(), [&](auto& entry) { return entry.first == it->first; });
        if (keepCell) {
            ++it;
            continue;
        }
        auto [indexPath, cell] = *it;
        it = m_visible.erase(it);
        recycle(indexPath, cell);
    }
    auto source = dataSource();
    for (auto& [indexPath, frame] : wanted) {
        // A still wanted row keeps its cell and only gets the new frame, without another
        // willDisplay.
        if (auto existing = m_visible.find(indexPath); existing != m_visible.end()) {
            existing->second->setFrame(frame);
            continue;
        }
        if (!source)
            break;
        auto cell = source->cellForRowAt(*this, indexPath);
        QS_CHECK(cell != nullptr, "UITableView dataSource returned a nil cell for row at index path: " + indexPath.description());
        cell->setFrame(frame);
        // A new cell takes its selected state from m_selected, so a selection made while its row
        // was off screen shows up here.
        cell->setSelected(m_selected == indexPath);
        if (cell->superview().get() != this)
            addSubview(cell);
        m_visible[indexPath] = cell;
        if (auto delegate = this->delegate())
            delegate->willDisplay(*this, *cell, indexPath);
    }
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const
{
    return cellsOf(m_visible);
}

std::vector<IndexPath> UITableView::indexPathsForVisibleRows() const
{
    return indexPathsOf(m_visible);
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAt(const IndexPath& indexPath) const
{
    return cellAt(m_visible, indexPath);
}

std::optional<IndexPath> UITableView::indexPathFor(const UITableViewCell& cell) const
{
    return indexPathOf(m_visible, cell);
}

void UITableView::selectRowAt(std::optional<IndexPath> indexPath, bool)
{
    requireMainThread("UITableView.selectRow");
    // Cells are updated only while on screen; rows off screen get their state from m_selected when
    // next displayed.
    if (m_selected) {
        if (auto cell = cellForRowAt(*m_selected))
            cell->setSelected(false);
    }
    m_selected = indexPath;
    if (indexPath) {
        if (auto cell = cellForRowAt(*indexPath))
            cell->setSelected(true);
    }
}

void UITableView::deselectRowAt(const IndexPath& indexPath, bool)
{
    requireMainThread("UITableView.deselectRow");
    if (m_selected != indexPath)
        return;
    m_selected.reset();
    if (auto cell = cellForRowAt(indexPath))
        cell->setSelected(false);
}

bool UITableView::tapRowAt(const IndexPath& indexPath)
{
    requireMainThread("UITableView.tapRow");
    auto keep = shared_from_this();
    // Layout runs first so the row frames match the current data. A hidden or non-interactive
    // table, or a row not among the frames, refuses the tap with false.
    layoutIfNeeded();
    if (isHidden() || !isUserInteractionEnabled() || !m_rowFrames.count(indexPath))
        return false;
    auto delegate = this->delegate();
    // A delegate that declines highlighting stops the tap before any selection change.
    if (delegate && !delegate->shouldHighlightRowAt(*this, indexPath))
        return false;
    // A different previous row is deselected with didDeselectRowAt before the new one is selected;
    // tapping the selected row again still calls didSelectRowAt.
    if (m_selected && *m_selected != indexPath) {
        auto previous = *m_selected;
        deselectRowAt(previous, true);
        if (delegate)
            delegate->didDeselectRowAt(*this, previous);
    }
    selectRowAt(indexPath, true);
    if (delegate)
        delegate->didSelectRowAt(*this, indexPath);
    return true;
}

void UITableView::setContentOffset(CGPoint offset)
{
    requireMainThread("UITableView.contentOffset");
    // Scrolling moves the bounds origin, and the next layout picks the visible rows from the new
    // bounds; the offset is not clamped to the content.
    setBounds(CGRect { offset, bounds().size });
    setNeedsLayout();
}

CGSize UITableView::contentSize()
{
    prepareRowsIfNeeded();
    return { bounds().width(), m_contentHeight };
}

void UITableView::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIView::automationProperties(into);
    Foundation::Value::Array counts;
    // Reports the counts as last computed; being const, it does not recompute stale rows.
    for (long count : m_counts)
        counts.emplace_back(count);
    into["rowCounts"] = std::move(counts);
}

} // namespace UIKit

/*
 * Computes the flow layout. prepare() reads the collection view's counts and each section's
 * metrics, where a delegate's answers win over the layout's own properties. It places each
 * section's items with the line-filling arithmetic in layOutInto and stores the frames per section
 * and item, plus the content size. Queries for a rectangle or an item only read those stored
 * frames, so they reflect the last prepare(). Horizontal scrolling reuses the vertical arithmetic:
 * it swaps the axes of each size and inset, lays out, then swaps the frames back.
 */
#include "UIKit/UICollectionViewFlowLayout.h"

#include "UIKit/UICollectionView.h"

#include <algorithm>

namespace UIKit {

namespace {

// Sizes computed from fractions of a width rarely add up exactly; a line
// still fits when it overshoots by less than this.
constexpr CGFloat fitTolerance = 1e-6;

} // namespace

std::shared_ptr<UICollectionViewFlowLayout> UICollectionViewFlowLayout::create()
{
    return std::shared_ptr<UICollectionViewFlowLayout>(new UICollectionViewFlowLayout);
}

UICollectionViewFlowLayout::SectionLayout UICollectionViewFlowLayout::layOutSection(CGFloat width, CGFloat top,
    const SectionMetrics& metrics)
{
    SectionLayout result;
    result.bottom = layOutInto(width, top, metrics, result.frames);
    return result;
}

CGFloat UICollectionViewFlowLayout::layOutInto(CGFloat width, CGFloat top, const SectionMetrics& metrics,
    std::vector<CGRect>& frames)
{
    // Resizing keeps the vector's storage. Every slot is still written below, since each item
    // lands in exactly one line.
    frames.resize(metrics.itemSizes.size());
    const CGFloat left = metrics.inset.left;
    // Clamped at zero so wide insets give no negative space; items of positive width then each get
    // a line of their own.
    const CGFloat available = std::max<CGFloat>(0, width - metrics.inset.left - metrics.inset.right);
    CGFloat y = top + metrics.inset.top;
    bool firstLine = true;

    std::size_t index = 0;
    while (index < metrics.itemSizes.size()) {
        // Gather one line.
        std::size_t end = index;
        CGFloat itemsWidth = 0;
        CGFloat lineHeight = 0;
        while (end < metrics.itemSizes.size()) {
            CGFloat next = metrics.itemSizes[end].width;
            // The line's width if item `end` joins: the items so far, this one, and one minimum
            // gap per item already on the line. For example, two items 50 wide with spacing 10
            // need 110.
            CGFloat needed = itemsWidth + next + (end > index ? CGFloat(end - index) * metrics.minimumInteritemSpacing : 0);
            // The first item of a line is always taken, even when it is wider than the space, so
            // each pass advances and no item is dropped.
            if (end > index && needed > available + fitTolerance)
                break;
            itemsWidth += next;
            lineHeight = std::max(lineHeight, metrics.itemSizes[end].height);
            ++end;
        }
        if (!firstLine)
            y += metrics.minimumLineSpacing;
        firstLine = false;

        const std::size_t count = end - index;
        CGFloat x = left;
        CGFloat gap = metrics.minimumInteritemSpacing;
        if (count == 1) {
            // A lone item is centred, unless it is wider than the space.
            x = left + std::max<CGFloat>(0, (available - itemsWidth) / 2);
        } else {
            // Extra space is shared between the count-1 gaps. For example, with 200 available and
            // three items 50 wide, the gap is max(10, 50/2) = 25, so x is left, left+75 and
            // left+150.
            gap = std::max(metrics.minimumInteritemSpacing, (available - itemsWidth) / CGFloat(count - 1));
        }
        for (std::size_t i = index; i < end; ++i) {
            CGSize size = metrics.itemSizes[i];
            // Centred vertically in the line: a 30-high item in a 50-high line starts 10 below y.
            frames[i] = CGRect::make(x, y + (lineHeight - size.height) / 2, size.width, size.height);
            x += size.width + gap;
        }
        y += lineHeight;
        index = end;
    }
    // The bottom is the last line's bottom plus the bottom inset. The next section starts from
    // here.
    return y + metrics.inset.bottom;
}

UICollectionViewFlowLayout::SectionLayout UICollectionViewFlowLayout::layOutSectionHorizontally(CGFloat height,
    CGFloat left, const SectionMetrics& metrics)
{
    // Lay out the transposed section, then transpose the result back.
    SectionMetrics transposed { { metrics.inset.left, metrics.inset.top, metrics.inset.right, metrics.inset.bottom },
        metrics.minimumLineSpacing, metrics.minimumInteritemSpacing, {} };
    // Each size is swapped so that the item's height runs along the line.
    for (auto& size : metrics.itemSizes)
        transposed.itemSizes.push_back({ size.height, size.width });
    auto layout = layOutSection(height, left, transposed);
    for (auto& frame : layout.frames)
        frame = CGRect::make(frame.origin.y, frame.origin.x, frame.size.height, frame.size.width);
    return layout;
}

void UICollectionViewFlowLayout::prepare()
{
    // Reset first, so a layout without a collection view reports an empty content size and no
    // frames.
    m_contentSize = {};
    auto collection = collectionView();
    if (!collection) {
        m_frames.clear();
        return;
    }
    // A delegate that is not the flow-layout kind gives null here, so only the layout's own
    // properties apply.
    auto delegate = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(collection->delegate());
    const bool horizontal = m_scrollDirection == UICollectionViewScrollDirection::horizontal;
    const UIEdgeInsets contentInset = collection->contentInset();
    // The space inside the collection view's content inset. Vertical lines span the width;
    // horizontal columns span the height.
    const CGFloat width = collection->bounds().width() - contentInset.left - contentInset.right;
    const CGFloat height = collection->bounds().height() - contentInset.top - contentInset.bottom;

    CGFloat top = 0;
    const long sections = collection->numberOfSections();
    // A negative section count clamps to zero sections. Resizing keeps the storage of the inner
    // vectors that remain.
    m_frames.resize(std::size_t(std::max(0L, sections)));
    for (long section = 0; section < sections; ++section) {
        // m_metrics is shared scratch, so itemSizes keeps its storage across sections and passes.
        // Every field is reset before use.
        SectionMetrics& metrics = m_metrics;
        metrics.inset = m_sectionInset;
        metrics.minimumLineSpacing = m_minimumLineSpacing;
        metrics.minimumInteritemSpacing = m_minimumInteritemSpacing;
        metrics.itemSizes.clear();
        if (delegate) {
            if (auto inset = delegate->insetForSectionAt(*collection, *this, section))
                metrics.inset = *inset;
            if (auto spacing = delegate->minimumLineSpacingForSectionAt(*collection, *this, section))
                metrics.minimumLineSpacing = *spacing;
            if (auto spacing = delegate->minimumInteritemSpacingForSectionAt(*collection, *this, section))
                metrics.minimumInteritemSpacing = *spacing;
        }
        const long items = collection->numberOfItemsInSection(section);
        for (long item = 0; item < items; ++item) {
            std::optional<CGSize> size;
            if (delegate)
                size = delegate->sizeForItemAt(*collection, *this, IndexPath(item, section));
            CGSize itemSize = size.value_or(m_itemSize);
            // With horizontal scrolling, sizes are stored swapped, so the vertical arithmetic
            // treats heights as widths.
            metrics.itemSizes.push_back(horizontal ? CGSize { itemSize.height, itemSize.width } : itemSize);
        }
        auto& frames = m_frames[std::size_t(section)];
        if (horizontal) {
            // The transposed section, laid out vertically, then turned back.
            UIEdgeInsets inset = metrics.inset;
            // The insets are swapped so that the left inset acts as the top and the right as the
            // bottom along the scroll axis.
            metrics.inset = { inset.left, inset.top, inset.right, inset.bottom };
            // `top` carries the running offset along the scroll axis, so each section begins where
            // the previous one ended.
            top = layOutInto(height, top, metrics, frames);
            for (auto& frame : frames)
                frame = CGRect::make(frame.origin.y, frame.origin.x, frame.size.height, frame.size.width);
        } else {
            top = layOutInto(width, top, metrics, frames);
        }
    }
    // The running offset becomes the content length along the scroll axis; the other dimension is
    // the space inside the content inset.
    m_contentSize = horizontal ? CGSize { top, height } : CGSize { width, top };
}

std::vector<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForElementsIn(CGRect rect) const
{
    std::vector<UICollectionViewLayoutAttributes> result;
    for (std::size_t section = 0; section < m_frames.size(); ++section) {
        for (std::size_t item = 0; item < m_frames[section].size(); ++item) {
            const CGRect& frame = m_frames[section][item];
            // The comparisons are strict, so a frame that only touches the rectangle's edge is
            // left out. Results come in section, then item, order.
            bool meets = frame.minX() < rect.maxX() && frame.maxX() > rect.minX() && frame.minY() < rect.maxY()
                && frame.maxY() > rect.minY();
            if (meets)
                result.push_back({ IndexPath(long(item), long(section)), frame });
        }
    }
    return result;
}

std::optional<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForItemAt(const IndexPath& indexPath) const
{
    // Sections or items out of range, negative ones included, give nullopt instead of reading past
    // the stored frames.
    if (indexPath.section() < 0 || std::size_t(indexPath.section()) >= m_frames.size())
        return std::nullopt;
    auto& frames = m_frames[std::size_t(indexPath.section())];
    if (indexPath.item() < 0 || std::size_t(indexPath.item()) >= frames.size())
        return std::nullopt;
    return UICollectionViewLayoutAttributes { indexPath, frames[std::size_t(indexPath.item())] };
}

} // namespace UIKit

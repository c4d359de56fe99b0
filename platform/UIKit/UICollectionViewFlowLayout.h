// UICollectionViewFlowLayout: items in lines, left to right, top to bottom.
//
// Each section starts below the previous one. Inside its insets, items fill a
// line while they fit with at least the minimum inter-item spacing between
// them; the next item starts a new line, the minimum line spacing further
// down. As on the platform, a line of several items is spread to the full
// width (the extra space shared equally between the gaps), a line of one item
// is centred, and items are centred vertically in their line (whose height is
// its tallest item). An item wider than the space gets a line of its own at
// the left inset.
//
// Metrics come from the collection view's delegate when it is a
// UICollectionViewDelegateFlowLayout and answers, otherwise from the layout's
// own properties. With horizontal scrolling the same rules run with the axes
// swapped: items fill columns top to bottom, columns follow left to right.
// No headers or footers. Main thread only.
#pragma once

#include "UIKit/UICollectionViewLayout.h"

#include <vector>

namespace UIKit {

enum class UICollectionViewScrollDirection { vertical, horizontal };

class UICollectionViewFlowLayout : public UICollectionViewLayout {
public:
    static std::shared_ptr<UICollectionViewFlowLayout> create();

    UICollectionViewScrollDirection scrollDirection() const { return m_scrollDirection; }
    void setScrollDirection(UICollectionViewScrollDirection direction) { m_scrollDirection = direction; invalidateLayout(); }

    // Defaults as on the platform: 50 x 50 items, 10 points of spacing, no insets.
    CGSize itemSize() const { return m_itemSize; }
    void setItemSize(CGSize size) { m_itemSize = size; invalidateLayout(); }
    CGFloat minimumLineSpacing() const { return m_minimumLineSpacing; }
    void setMinimumLineSpacing(CGFloat value) { m_minimumLineSpacing = value; invalidateLayout(); }
    CGFloat minimumInteritemSpacing() const { return m_minimumInteritemSpacing; }
    void setMinimumInteritemSpacing(CGFloat value) { m_minimumInteritemSpacing = value; invalidateLayout(); }
    UIEdgeInsets sectionInset() const { return m_sectionInset; }
    void setSectionInset(UIEdgeInsets insets) { m_sectionInset = insets; invalidateLayout(); }

    void prepare() override;
    CGSize collectionViewContentSize() const override { return m_contentSize; }
    std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsIn(CGRect rect) const override;
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAt(const IndexPath&) const override;

    // The layout of one section, as pure arithmetic: `itemSizes` placed in a
    // space `width` wide whose section begins at `top`. Frames in item order;
    // `bottom` is where the section ends (after its bottom inset).
    struct SectionMetrics {
        UIEdgeInsets inset;
        CGFloat minimumLineSpacing { 0 };
        CGFloat minimumInteritemSpacing { 0 };
        std::vector<CGSize> itemSizes;
    };
    struct SectionLayout {
        std::vector<CGRect> frames;
        CGFloat bottom { 0 };
    };
    static SectionLayout layOutSection(CGFloat width, CGFloat top, const SectionMetrics&);
    // The same for horizontal scrolling: `height` of space, the section beginning at `left`.
    static SectionLayout layOutSectionHorizontally(CGFloat height, CGFloat left, const SectionMetrics&);

protected:
    UICollectionViewFlowLayout() = default;

private:
    // The arithmetic of layOutSection, into `frames` (resized, its storage
    // kept: large grids are laid out again on every reload). Returns the bottom.
    static CGFloat layOutInto(CGFloat width, CGFloat top, const SectionMetrics&, std::vector<CGRect>& frames);

    UICollectionViewScrollDirection m_scrollDirection { UICollectionViewScrollDirection::vertical };
    CGSize m_itemSize { 50, 50 };
    CGFloat m_minimumLineSpacing { 10 };
    CGFloat m_minimumInteritemSpacing { 10 };
    UIEdgeInsets m_sectionInset;

    std::vector<std::vector<CGRect>> m_frames;   // per section, per item
    SectionMetrics m_metrics;                    // scratch, kept between passes
    CGSize m_contentSize;
};

} // namespace UIKit

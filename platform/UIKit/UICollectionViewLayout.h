// UICollectionViewLayout: where a collection view's items go.
//
// The base class of layouts: a layout belongs to one collection view (held
// weakly), computes its items' frames in prepare() and answers the content
// size and the attributes of items. invalidateLayout() makes the next layout
// pass of the collection view call prepare() again. Main thread only.
#pragma once

#include "UIKit/IndexPath.h"
#include "UIKit/UIGeometry.h"

#include <memory>
#include <optional>
#include <vector>

namespace UIKit {

class UICollectionView;

struct UICollectionViewLayoutAttributes {
    IndexPath indexPath;
    CGRect frame;

    CGSize size() const { return frame.size; }
    CGPoint center() const { return { frame.midX(), frame.midY() }; }
    bool operator==(const UICollectionViewLayoutAttributes&) const = default;
};

class UICollectionViewLayout {
public:
    virtual ~UICollectionViewLayout() = default;

    std::shared_ptr<UICollectionView> collectionView() const { return m_collectionView.lock(); }

    // Recomputes the layout from the collection view's data and metrics.
    virtual void prepare() { }
    virtual CGSize collectionViewContentSize() const = 0;
    // Every item whose frame meets `rect`, in index-path order.
    virtual std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsIn(CGRect rect) const = 0;
    virtual std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAt(const IndexPath&) const = 0;

    void invalidateLayout();
    bool needsPrepare() const { return m_needsPrepare; }

protected:
    UICollectionViewLayout() = default;

private:
    friend class UICollectionView;

    std::weak_ptr<UICollectionView> m_collectionView;
    bool m_needsPrepare { true };
};

} // namespace UIKit

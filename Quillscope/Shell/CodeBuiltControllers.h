// Code-built controllers that each own one scrolling view filling their whole
// view: VerticalCollectionViewController, HorizontalCollectionViewController
// (a flow-layout collection view scrolling that way) and
// ViewCodableTableViewController (a plain table view).
//
// The scrolling view is built on first read (or assigned before, and then
// never built): clear background, horizontal scroll indicator hidden, and the
// controller as its delegate and data source when the controller adopts
// those interfaces (a subclass that derives from them is wired without
// further code). viewDidLoad runs ViewCode's steps, each the most-derived
// class's: add the scrolling view, pin it with fillSuperview(0), then
// setupAdditionalConfiguration. Unlike the code-built views, these can come
// from a nib. Main thread only.
#pragma once

#include "Shell/ViewCode.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIViewController.h"

#include <memory>

namespace Quillscope {

// The two collection controllers' shared workings (not used on its own).
class CollectionViewCodeController : public UIKit::UIViewController, public ViewCode {
public:
    std::shared_ptr<UIKit::UICollectionView> collectionView();
    void setCollectionView(std::shared_ptr<UIKit::UICollectionView>);

    void buildViewHierarchy() override;
    void setupConstraints() override;
    void viewDidLoad() override;

protected:
    explicit CollectionViewCodeController(UIKit::UICollectionViewScrollDirection direction) : m_direction(direction) { }

private:
    UIKit::UICollectionViewScrollDirection m_direction;
    std::shared_ptr<UIKit::UICollectionView> m_collectionView;
};

class VerticalCollectionViewController : public CollectionViewCodeController {
public:
    static std::shared_ptr<VerticalCollectionViewController> create();

protected:
    VerticalCollectionViewController() : CollectionViewCodeController(UIKit::UICollectionViewScrollDirection::vertical) { }
};

class HorizontalCollectionViewController : public CollectionViewCodeController {
public:
    static std::shared_ptr<HorizontalCollectionViewController> create();

protected:
    HorizontalCollectionViewController() : CollectionViewCodeController(UIKit::UICollectionViewScrollDirection::horizontal) { }
};

class ViewCodableTableViewController : public UIKit::UIViewController, public ViewCode {
public:
    static std::shared_ptr<ViewCodableTableViewController> create();

    std::shared_ptr<UIKit::UITableView> tableView();
    void setTableView(std::shared_ptr<UIKit::UITableView>);

    void buildViewHierarchy() override;
    void setupConstraints() override;
    void viewDidLoad() override;

protected:
    ViewCodableTableViewController() = default;

private:
    std::shared_ptr<UIKit::UITableView> m_tableView;
};

} // namespace Quillscope

/*
 * Builds, on first read, the one scrolling view each controller owns, wires the controller in as
 * that view's delegate and data source when it adopts those interfaces, and lays the view out from
 * viewDidLoad through ViewCode's setupView. The two collection controllers share one
 * implementation and differ only in the scroll direction their constructors pass in. The table
 * controller repeats the same pattern for a table view. Each class is also registered under its
 * name so that a nib can instantiate it.
 */
#include "Shell/CodeBuiltControllers.h"

#include "Shell/UIViewLayout.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"

namespace Quillscope {

namespace {

// Registering by name lets the class registry make these controllers when a nib or storyboard
// names them.
const UIKit::ClassRegistration<VerticalCollectionViewController, UIKit::UIViewController> verticalRegistration(
    "VerticalCollectionViewController");
const UIKit::ClassRegistration<HorizontalCollectionViewController, UIKit::UIViewController> horizontalRegistration(
    "HorizontalCollectionViewController");
const UIKit::ClassRegistration<ViewCodableTableViewController, UIKit::UIViewController> tableRegistration(
    "ViewCodableTableViewController");

// The controller as a T when it adopts T, else none.
template<typename T, typename Controller>
std::shared_ptr<T> adopted(Controller& controller)
{
    // This takes a shared pointer to the controller itself, so the controller must already be
    // owned by one, as create makes it. The cast gives none when the class does not derive from T,
    // which leaves that role unset.
    return std::dynamic_pointer_cast<T>(controller.shared_from_this());
}

} // namespace

std::shared_ptr<UIKit::UICollectionView> CollectionViewCodeController::collectionView()
{
    UIKit::requireMainThread("collectionView");
    // A view is built only while none is held. A view given to setCollectionView first is kept as
    // it is, and after setCollectionView(nullptr) the next read builds a fresh one.
    if (!m_collectionView) {
        auto layout = UIKit::UICollectionViewFlowLayout::create();
        layout->setScrollDirection(m_direction);
        auto collectionView = UIKit::UICollectionView::create(UIKit::CGRect::zero(), layout);
        collectionView->setDelegate(adopted<UIKit::UICollectionViewDelegate>(*this));
        collectionView->setDataSource(adopted<UIKit::UICollectionViewDataSource>(*this));
        collectionView->setBackgroundColor(UIKit::UIColor::clear());
        collectionView->setShowsHorizontalScrollIndicator(false);
        m_collectionView = std::move(collectionView);
    }
    return m_collectionView;
}

void CollectionViewCodeController::setCollectionView(std::shared_ptr<UIKit::UICollectionView> collectionView)
{
    m_collectionView = std::move(collectionView);
}

void CollectionViewCodeController::buildViewHierarchy()
{
    // This goes through collectionView(), so the view is built here at the latest. It must be in
    // the hierarchy before setupConstraints pins it to its superview.
    view()->addSubview(collectionView());
}

void CollectionViewCodeController::setupConstraints()
{
    fillSuperview(*collectionView(), 0);
}

void CollectionViewCodeController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setupView();
}

std::shared_ptr<VerticalCollectionViewController> VerticalCollectionViewController::create()
{
    UIKit::requireMainThread("VerticalCollectionViewController.init");
    return std::shared_ptr<VerticalCollectionViewController>(new VerticalCollectionViewController);
}

std::shared_ptr<HorizontalCollectionViewController> HorizontalCollectionViewController::create()
{
    UIKit::requireMainThread("HorizontalCollectionViewController.init");
    return std::shared_ptr<HorizontalCollectionViewController>(new HorizontalCollectionViewController);
}

std::shared_ptr<ViewCodableTableViewController> ViewCodableTableViewController::create()
{
    UIKit::requireMainThread("ViewCodableTableViewController.init");
    return std::shared_ptr<ViewCodableTableViewController>(new ViewCodableTableViewController);
}

std::shared_ptr<UIKit::UITableView> ViewCodableTableViewController::tableView()
{
    UIKit::requireMainThread("tableView");
    if (!m_tableView) {
        auto tableView = UIKit::UITableView::create();
        tableView->setDelegate(adopted<UIKit::UITableViewDelegate>(*this));
        tableView->setDataSource(adopted<UIKit::UITableViewDataSource>(*this));
        tableView->setBackgroundColor(UIKit::UIColor::clear());
        tableView->setShowsHorizontalScrollIndicator(false);
        // A zero separator inset together with a clear separator colour leaves the rows without
        // visible separators.
        tableView->setSeparatorInset(UIKit::UIEdgeInsets::zero());
        tableView->setSeparatorColor(UIKit::UIColor::clear());
        m_tableView = std::move(tableView);
    }
    return m_tableView;
}

void ViewCodableTableViewController::setTableView(std::shared_ptr<UIKit::UITableView> tableView)
{
    m_tableView = std::move(tableView);
}

void ViewCodableTableViewController::buildViewHierarchy()
{
    view()->addSubview(tableView());
}

void ViewCodableTableViewController::setupConstraints()
{
    fillSuperview(*tableView(), 0);
}

void ViewCodableTableViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setupView();
}

} // namespace Quillscope

/*
 * Tests for the shell's code-built views and controllers. They cover the ViewCode step order, the
 * built() factory that runs a subclass's steps before its create() goes on, and reuse identifiers
 * taken from class names, whose typed register and dequeue helpers abort when the dequeued object
 * has the wrong class. They also check that code-built classes refuse nib decoding, how the
 * collection and table controllers set up and pin their scroll views, and the close and back
 * buttons of BaseViewController. The global steps vector records which hooks ran and in what
 * order, and every test that reads it clears it first. Results are observed through advance() on
 * the run loop, layout frames, rendered pixels and death messages.
 */
#include "Shell/BaseViewController.h"
#include "Shell/CodeBuiltControllers.h"
#include "Shell/ReusableRegistration.h"
#include "Shell/UIViewLayout.h"
#include "Shell/ViewCodableViews.h"
#include "Shell/ViewCode.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UserInput.h"
#include "UIKit/UIViewRendering.h"
#include "UIKit/UIWindow.h"
#include "QuillTest.h"

#include <string>
#include <vector>

using namespace Quillscope;
using UIKit::CGRect;

namespace {

class ViewConstructionTest : public QuillTesting::QuillTest { };

// Written by every recording hook in this file without a handle to the test, so a test must clear
// it before it reads it, or entries from earlier tests stay in it.
std::vector<std::string> steps;

// Supplies only the first two steps.
struct TwoSteps : ViewCode {
    void buildViewHierarchy() override { steps.push_back("build"); }
    void setupConstraints() override { steps.push_back("constraints"); }
};
// TwoSteps leaves setupAdditionalConfiguration at ViewCode's default, which the first test shows
// records nothing; this subclass adds it so the third step can be seen to run last.
struct ThreeSteps : TwoSteps {
    void setupAdditionalConfiguration() override { steps.push_back("configure"); }
};

class ProfileView : public ViewCodableView {
public:
    static std::shared_ptr<ProfileView> create(CGRect frame = {})
    {
        // The test expects build and constraints before this line's follow-up entry, and no
        // "configure" entry, so built() has already run those two steps when it returns here.
        auto view = built(new ProfileView(frame));
        steps.push_back("initialiser continues");
        return view;
    }
    // Created as a member initialiser, so it already exists when built() calls buildViewHierarchy
    // and adds it to the content view.
    std::shared_ptr<UIView> title = UIView::create();
    void buildViewHierarchy() override
    {
        steps.push_back("build");
        contentView()->addSubview(title);
    }
    void setupConstraints() override
    {
        steps.push_back("constraints");
        // Insets of 8 on each side: in a 200 by 100 view this gives the frame 8, 8, 184, 84 that
        // the second test checks (200 − 16, 100 − 16).
        fillSuperview(*title, 8);
    }
    void setupAdditionalConfiguration() override { steps.push_back("configure"); }

protected:
    using ViewCodableView::ViewCodableView;
};

class ProfileCell : public ViewCodableCollectionViewCell {
public:
    static std::shared_ptr<ProfileCell> create(CGRect frame = {}) { return built(new ProfileCell(frame)); }

protected:
    using ViewCodableCollectionViewCell::ViewCodableCollectionViewCell;
};
// Used to show that the reuse identifier is the most-derived class's name, and that a superclass
// registered under this name fails the type check when dequeued.
class SpecialProfileCell : public ProfileCell {
public:
    static std::shared_ptr<SpecialProfileCell> create(CGRect frame = {}) { return built(new SpecialProfileCell(frame)); }

protected:
    using ProfileCell::ProfileCell;
};
namespace Other {
// Has the same unqualified name as ::ProfileCell and so the same identifier; registering it under
// "ProfileCell" sets up the class mismatch in the death test.
class ProfileCell : public UIKit::UICollectionViewCell, public Reusable {
public:
    static std::shared_ptr<ProfileCell> create(CGRect frame = {}) { return std::shared_ptr<ProfileCell>(new ProfileCell(frame)); }

protected:
    using UICollectionViewCell::UICollectionViewCell;
};
} // namespace Other

class RowCell : public ViewCodableTableViewCell {
public:
    static std::shared_ptr<RowCell> create(CGRect frame = {}) { return built(new RowCell(frame)); }

protected:
    using ViewCodableTableViewCell::ViewCodableTableViewCell;
};

class SectionHeader : public UIKit::UITableViewHeaderFooterView, public Reusable {
public:
    static std::shared_ptr<SectionHeader> create(CGRect frame = {}) { return std::shared_ptr<SectionHeader>(new SectionHeader(frame)); }

protected:
    using UITableViewHeaderFooterView::UITableViewHeaderFooterView;
};
// Not Reusable; it is only ever registered under SectionHeader's identifier to provoke a
// header/footer mismatch.
class OtherHeader : public UIKit::UITableViewHeaderFooterView {
public:
    static std::shared_ptr<OtherHeader> create(CGRect frame = {}) { return std::shared_ptr<OtherHeader>(new OtherHeader(frame)); }

protected:
    using UITableViewHeaderFooterView::UITableViewHeaderFooterView;
};

// Adopts the data source only.
class PhotoGrid : public VerticalCollectionViewController, public UIKit::UICollectionViewDataSource {
public:
    static std::shared_ptr<PhotoGrid> create() { return std::shared_ptr<PhotoGrid>(new PhotoGrid); }
    // Zero items and a null cell, because the test looks only at how the controller wires and pins
    // its collection view, never at cells.
    long numberOfItemsInSection(UIKit::UICollectionView&, long) override { return 0; }
    std::shared_ptr<UIKit::UICollectionViewCell> cellForItemAt(UIKit::UICollectionView&, const UIKit::IndexPath&) override { return nullptr; }
    // Set by the hook, so the test can check that showing the controller in a window ran its
    // configuration.
    void setupAdditionalConfiguration() override { configured = true; }
    bool configured = false;
};

// A strip of 30 tiles that scrolls sideways.
class TileStrip : public HorizontalCollectionViewController, public UIKit::UICollectionViewDataSource {
public:
    static std::shared_ptr<TileStrip> create() { return std::shared_ptr<TileStrip>(new TileStrip); }
    long numberOfItemsInSection(UIKit::UICollectionView&, long) override { return 30; }
    // Dequeued by class, which works only because setupAdditionalConfiguration registered
    // ProfileCell before the collection view asks for cells.
    std::shared_ptr<UIKit::UICollectionViewCell> cellForItemAt(UIKit::UICollectionView& collection, const UIKit::IndexPath& indexPath) override
    {
        return dequeueCell<ProfileCell>(collection, indexPath);
    }
    void setupAdditionalConfiguration() override
    {
        registerCell<ProfileCell>(*collectionView());
        auto flow = std::dynamic_pointer_cast<UIKit::UICollectionViewFlowLayout>(collectionView()->collectionViewLayout());
        // The 100 by 100 item size is what the column arithmetic in the controller test is built
        // on.
        flow->setItemSize({ 100, 100 });
    }
};

} // namespace

TEST_F(ViewConstructionTest, SetupViewRunsTheStepsInOrderEachTheAdoptersOwn)
{
    steps.clear();
    TwoSteps two;
    two.setupView();
    EXPECT_EQ(steps, (std::vector<std::string> { "build", "constraints" }));
    steps.clear();
    ThreeSteps three;
    // Called through a ViewCode reference so the overrides are reached by virtual dispatch, not by
    // name lookup on ThreeSteps.
    static_cast<ViewCode&>(three).setupView();
    EXPECT_EQ(steps, (std::vector<std::string> { "build", "constraints", "configure" }));
}

TEST_F(ViewConstructionTest, ACodeBuiltViewRunsASubclassesStepsBeforeItsInitialiserGoesOn)
{
    steps.clear();
    auto view = ProfileView::create(CGRect::make(0, 0, 200, 100));
    EXPECT_EQ(steps, (std::vector<std::string> { "build", "constraints", "initialiser continues" }));
    // Constraints are resolved into frames only by a layout pass, so the title frame is checked
    // after it.
    view->layoutIfNeeded();
    EXPECT_EQ(view->title->frame(), CGRect::make(8, 8, 184, 84));
}

TEST_F(ViewConstructionTest, ReuseIdentifiersAreTheClassesOwnNames)
{
    EXPECT_EQ(reuseIdentifier<ProfileCell>(), "ProfileCell");
    EXPECT_EQ(reuseIdentifier<SpecialProfileCell>(), "SpecialProfileCell");
    // The namespace does not enter the identifier, so two different classes share "ProfileCell".
    EXPECT_EQ(reuseIdentifier<Other::ProfileCell>(), "ProfileCell");
    EXPECT_EQ(reuseIdentifier<RowCell>(), "RowCell");
}

TEST_F(ViewConstructionTest, CellsAreRegisteredAndDequeuedByTheirClass)
{
    auto collection = UIKit::UICollectionView::create(CGRect::make(0, 0, 300, 300));
    registerCell<ProfileCell>(*collection);
    auto cell = dequeueCell<ProfileCell>(*collection, UIKit::IndexPath { 0, 0 });
    ASSERT_NE(cell, nullptr);

    // Registered as a subclass, dequeued as the class: fine.
    collection->registerClass<SpecialProfileCell>(reuseIdentifier<ProfileCell>());
    EXPECT_NE(std::dynamic_pointer_cast<SpecialProfileCell>(dequeueCell<ProfileCell>(*collection, UIKit::IndexPath { 0, 1 })), nullptr);

    auto table = UIKit::UITableView::create(CGRect::make(0, 0, 300, 300));
    registerCell<RowCell>(*table);
    EXPECT_NE(dequeueCell<RowCell>(*table, UIKit::IndexPath { 0, 0 }), nullptr);
    // Nothing is registered yet, so this comes back null instead of aborting, unlike the class
    // mismatches in the next test.
    EXPECT_EQ(dequeueHeaderFooterView<SectionHeader>(*table), nullptr);
    registerHeaderFooterView<SectionHeader>(*table);
    EXPECT_NE(dequeueHeaderFooterView<SectionHeader>(*table), nullptr);
}

TEST_F(ViewConstructionTest, ADequeuedViewOfAnotherClassStopsTheAppNamingTheClass)
{
    auto collection = UIKit::UICollectionView::create(CGRect::make(0, 0, 300, 300));
    // Other::ProfileCell is registered under ::ProfileCell's identifier, so the dequeued object
    // fails the typed check and the app aborts with a message naming both the identifier and the
    // type.
    collection->registerClass<Other::ProfileCell>("ProfileCell");
    EXPECT_DEATH(dequeueCell<ProfileCell>(*collection, UIKit::IndexPath { 0, 0 }),
        "Failed to dequeue a cell with identifier ProfileCell matching type ProfileCell\\. Check that the reuseIdentifier "
        "is set properly in your XIB/Storyboard and that you registered the cell beforehand");

    // The dequeue checks that the object is the requested type; a ProfileCell is not a
    // SpecialProfileCell, so a superclass under the subclass's name also aborts.
    collection->registerClass<ProfileCell>("SpecialProfileCell"); // a superclass under the subclass's name
    EXPECT_DEATH(dequeueCell<SpecialProfileCell>(*collection, UIKit::IndexPath { 0, 0 }),
        "Failed to dequeue a cell with identifier SpecialProfileCell matching type SpecialProfileCell");

    collection->registerClassForSupplementaryView<Other::ProfileCell>("header", "ProfileCell");
    EXPECT_DEATH(dequeueSupplementaryView<ProfileCell>(*collection, "header", UIKit::IndexPath { 0, 0 }),
        "Failed to dequeue a supplementary view with identifier ProfileCell .* and that you registered the supplementary view beforehand");

    auto table = UIKit::UITableView::create();
    table->registerClassForHeaderFooterView<OtherHeader>("SectionHeader");
    EXPECT_DEATH(dequeueHeaderFooterView<SectionHeader>(*table),
        "Failed to dequeue a header/footer with identifier SectionHeader matching type SectionHeader\\. .*and that you "
        "registered the header/footer beforehand");
}

TEST_F(ViewConstructionTest, CodeBuiltViewsRefuseToComeFromANib)
{
    for (auto* name : { "ViewCodableView", "ViewCodableTableViewCell", "ViewCodableCollectionViewCell", "BaseViewController" }) {
        // A one-object nib naming the class; instantiating it decodes the object through
        // init(coder:), which each of these four classes aborts in. The trailing << name reports
        // which class failed.
        auto nib = UIKit::UINib::createWithXML("Decoded", std::string("<nib><object class=\"") + name + "\" id=\"a\"/></nib>");
        EXPECT_DEATH(nib->instantiate(), "init\\(coder:\\) has not been implemented") << name;
    }
}

TEST_F(ViewConstructionTest, ACollectionControllerBuildsWiresAndPinsItsCollectionView)
{
    auto grid = PhotoGrid::create();
    auto collection = grid->collectionView();
    // A second call returns the same pointer, so the collection view is made once and then kept.
    EXPECT_EQ(grid->collectionView(), collection); // built once
    // PhotoGrid adopts only the data source, so it is wired as data source while the delegate
    // stays null.
    EXPECT_EQ(collection->dataSource().get(), static_cast<UIKit::UICollectionViewDataSource*>(grid.get()));
    EXPECT_EQ(collection->delegate(), nullptr);
    EXPECT_FALSE(collection->showsHorizontalScrollIndicator());
    EXPECT_TRUE(collection->showsVerticalScrollIndicator());
    EXPECT_EQ(collection->backgroundColor(), UIKit::UIColor::clear());

    auto window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    window->setRootViewController(grid);
    window->makeKeyAndVisible();
    // Runs the pending run-loop work, which loads the view and calls setupAdditionalConfiguration
    // before the checks below.
    advance(0);
    EXPECT_TRUE(grid->configured);
    EXPECT_EQ(collection->superview(), grid->view());
    EXPECT_EQ(collection->frame(), grid->view()->bounds());
    // A top constraint shows that the collection view is pinned by constraints, not only placed by
    // frame.
    EXPECT_NE(topConstraint(*collection), nullptr);

    auto horizontal = HorizontalCollectionViewController::create();
    auto layout = std::dynamic_pointer_cast<UIKit::UICollectionViewFlowLayout>(horizontal->collectionView()->collectionViewLayout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->scrollDirection(), UIKit::UICollectionViewScrollDirection::horizontal);

    // Sideways: a column of tiles after another, and a user's horizontal scroll brings later ones in.
    auto strip = TileStrip::create();
    window->setRootViewController(strip);
    advance(0);
    auto tiles = strip->collectionView();
    ASSERT_EQ(tiles->frame(), strip->view()->bounds());
    const CGRect screen = strip->view()->bounds();
    // Items are 100 tall with the 10-point spacing this arithmetic assumes, so n items fit when
    // 110n − 10 ≤ height. For a height of 844: 854 / 110 truncates to 7 per column, 30 items need
    // 5 columns, and the content is 5·100 + 4·10 = 540 wide.
    const long perColumn = long((screen.height() + 10) / 110);
    const long columns = (30 + perColumn - 1) / perColumn;
    EXPECT_EQ(tiles->contentSize().height, screen.height());
    EXPECT_EQ(tiles->contentSize().width, columns * 100 + (columns - 1) * 10);
    auto first = tiles->layoutAttributesForItemAt({ 0, 0 }), second = tiles->layoutAttributesForItemAt({ 1, 0 }),
         nextColumn = tiles->layoutAttributesForItemAt({ perColumn, 0 });
    ASSERT_TRUE(first && second && nextColumn);
    EXPECT_EQ(second->frame.minX(), first->frame.minX());
    EXPECT_GT(second->frame.minY(), first->frame.minY());
    // Item perColumn is the first of the second column, one item width plus one spacing to the
    // right: 100 + 10.
    EXPECT_EQ(nextColumn->frame.minX(), 110);
    auto visibleBefore = tiles->indexPathsForVisibleItems();
    ASSERT_FALSE(visibleBefore.empty());
    EXPECT_LT(visibleBefore.back().item(), 30);

    // The large sideways delta clamps at contentSize.width − screen width (540 − 390 = 150 in the
    // example above), and the vertical delta clamps at 0 because the content is exactly as tall as
    // the view.
    auto offset = UIKit::UserInput::scroll(tiles, { 100000, 500 }); // sideways as far as it goes; no vertical room
    ASSERT_TRUE(offset);
    EXPECT_EQ(*offset, (UIKit::CGPoint { tiles->contentSize().width - screen.width(), 0 }));
    auto visibleAfter = tiles->indexPathsForVisibleItems();
    ASSERT_FALSE(visibleAfter.empty());
    EXPECT_EQ(visibleAfter.back(), (UIKit::IndexPath { 29, 0 }));
    // After the scroll the last tile, 29, is in view, and the first visible tile has moved on from
    // where it was before.
    EXPECT_GT(visibleAfter.front().item(), visibleBefore.front().item());

    // Assigned before the view loads: that one is added and pinned, and nothing is built.
    auto table = ViewCodableTableViewController::create();
    auto own = UIKit::UITableView::create();
    // Assigned before view() is first read, so the controller adds and pins this table; the layout
    // pass then gives it the view's full 200 by 300.
    table->setTableView(own);
    table->view()->setFrame(CGRect::make(0, 0, 200, 300));
    table->view()->layoutIfNeeded();
    EXPECT_EQ(table->tableView(), own);
    EXPECT_EQ(own->superview(), table->view());
    EXPECT_EQ(own->frame(), CGRect::make(0, 0, 200, 300));

    // With no table assigned, the controller builds its own, with a zero separator inset, a clear
    // separator colour and no horizontal indicator.
    auto built = ViewCodableTableViewController::create()->tableView();
    EXPECT_EQ(built->separatorInset(), UIKit::UIEdgeInsets::zero());
    EXPECT_EQ(built->separatorColor(), UIKit::UIColor::clear());
    EXPECT_FALSE(built->showsHorizontalScrollIndicator());
}

TEST_F(ViewConstructionTest, BaseControllerShowsCloseWhenPresentedAtTheRootAndBackWhenPushed)
{
    auto presenter = UIKit::UIViewController::create();
    auto window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    window->setRootViewController(presenter);
    window->makeKeyAndVisible();

    auto root = BaseViewController::create();
    auto navigation = UIKit::UINavigationController::create(root);
    // Presented as the root of a navigation controller, the root gets the close button on the
    // right and nothing on the left.
    presenter->present(navigation, UIKit::Animated::Yes);
    EXPECT_EQ(root->navigationItem()->rightBarButtonItem(), root->closeButton());
    EXPECT_EQ(root->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_EQ(root->closeButton()->systemItem(), UIKit::UIBarButtonItem::SystemItem::close);

    auto pushed = BaseViewController::create();
    navigation->pushViewController(pushed, UIKit::Animated::No);
    // Once pushed, a controller gets the back button on the left instead, and no close button.
    EXPECT_EQ(pushed->navigationItem()->leftBarButtonItem(), pushed->backButton());
    EXPECT_EQ(pushed->navigationItem()->rightBarButtonItem(), nullptr);
    pushed->back();
    // The pop completes only after run-loop time passes, so the count is taken after advance(1).
    advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // close() dismisses the presented navigation controller, which leaves the presenter with
    // nothing presented.
    root->close();
    advance(1);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);

    // Root of a navigation controller that is not presented: neither button.
    auto plain = BaseViewController::create();
    auto stack = UIKit::UINavigationController::create(plain);
    // Reading view() loads it, and that is where the buttons are decided; an unpresented root gets
    // neither.
    plain->view();
    EXPECT_EQ(plain->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_EQ(plain->navigationItem()->leftBarButtonItem(), nullptr);

    // Outside a navigation controller back does nothing.
    auto alone = BaseViewController::create();
    // There is no assertion: the test passes as long as back() returns without aborting.
    alone->back();
}

TEST_F(ViewConstructionTest, APushedBaseControllersBackButtonShowsTheChevronInItsOwnColour)
{
    auto window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    auto navigation = UIKit::UINavigationController::create(BaseViewController::create());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto pushed = BaseViewController::create();
    navigation->pushViewController(pushed, UIKit::Animated::No);
    advance(1);
    ASSERT_NE(pushed->backButton()->image(), nullptr) << "the image \"icoBack\" is in the app's images";

    auto bar = navigation->navigationBar();
    bar->layoutIfNeeded();
    auto button = bar->buttonFor(pushed->backButton());
    ASSERT_NE(button, nullptr);
    // The button's rect in the bar's coordinates, to compare with pixel positions mapped back to
    // bar points.
    auto frame = button->convertRectTo(button->bounds(), bar.get());
    auto renderer = UIKit::UIGraphicsImageRenderer::create(bar->bounds().size);
    auto picture = renderer->image([&](UIKit::UIGraphicsImageRendererContext& context) { UIKit::renderInContext(*bar, context.cgContext()); });
    const auto& pixels = *picture->cgImage();
    // Pixels per point: for example, a 390-point bar rendered 1170 pixels wide gives 3.
    double scale = double(pixels.width()) / bar->bounds().size.width;
    // The chevron's own dark grey, not the bar's tint, inside the button.
    std::size_t chevron = 0, elsewhere = 0;
    for (std::size_t y = 0; y < pixels.height(); ++y) {
        for (std::size_t x = 0; x < pixels.width(); ++x) {
            auto p = pixels.pixelAt(x, y);
            // Counts only opaque, dark pixels (alpha above 200 and every channel below 60), which
            // is the chevron's grey rather than the bar's tint.
            if (!(p.a > 200 && p.r < 60 && p.g < 60 && p.b < 60))
                continue;
            UIKit::CGPoint point { x / scale, y / scale };
            bool inside = point.x >= frame.minX() && point.x < frame.maxX() && point.y >= frame.minY() && point.y < frame.maxY();
            ++(inside ? chevron : elsewhere);
        }
    }
    // The threshold is 20 square points turned into pixels: at scale 3 that means more than 180
    // dark pixels inside the button.
    EXPECT_GT(chevron, std::size_t(20 * scale * scale)) << "the back button draws its chevron";
}

/*
 * Checks the Auto Layout helpers: pinning edges to the superview, a neighbour or the safe area,
 * sizes, centring and squares, lookups that find a view's constraints, and removal. Most cases
 * build a 300 × 200 container with a 50 × 40 neighbour at (100, 80), apply helpers, call
 * layoutIfNeeded and compare the frame, so each expected rectangle is worked out from those
 * numbers and the margins. The fixture holds the same three views for tests that only inspect
 * constraints.
 */
#include "Shell/UIViewLayout.h"

#include "QuartzCore/CALayer.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "QuillTest.h"

#include <functional>

using namespace Quillscope;
using UIKit::CGRect;
using UIKit::NSLayoutAttribute;

namespace {

class UIViewLayoutTest : public QuillTesting::QuillTest {
protected:
    // A 300 × 200 container with a 50 × 40 neighbour at (100, 80) and the view under test.
    std::shared_ptr<UIView> container = UIView::create(CGRect::make(0, 0, 300, 200));
    std::shared_ptr<UIView> neighbour = UIView::create(CGRect::make(100, 80, 50, 40));
    std::shared_ptr<UIView> view = UIView::create();

    // The views join the container before any test body runs, so helpers that need a superview
    // find one.
    void SetUp() override
    {
        container->addSubview(neighbour);
        container->addSubview(view);
    }
};

// An optional wish: priorities are set before activation.
void wish(Constraint constraint)
{
    // Priority 250 sits below the required 1000, so these constraints give way wherever a helper's
    // constraint conflicts.
    constraint->setPriority(UIKit::UILayoutPriorityDefaultLow);
    constraint->setActive(true);
}

struct MemberCase {
    const char* name;
    std::function<void(UIView& view, const std::shared_ptr<UIView>& neighbour, UIView& container)> apply;
    CGRect expected;
};

} // namespace

TEST_F(UIViewLayoutTest, EachMemberPinsTheWayThePlatformLaysItOut)
{
    using C = Comparator;
    const MemberCase cases[] = {
        { "fillSuperview leaves the margin on all four sides", [](UIView& v, auto&, UIView&) { fillSuperview(v, 16); },
            CGRect::make(16, 16, 268, 168) },
        { "neighbour edges: below and right of it, left and above of it",
            [](UIView& v, auto& n, UIView&) {
                // The top sits 4 below the neighbour's bottom: 120 + 4 = 124. The left sits 6
                // right of its right edge: 150 + 6 = 156. With nullptr the superview is used and
                // the margin goes inward: the right edge is 300 − 10 = 290, so the width is 134,
                // and the bottom is 200 − 20 = 180, so the height is 56.
                anchorTop(v, n, 4);
                anchorLeft(v, n, 6);
                anchorRight(v, nullptr, 10);
                anchorBottom(v, nullptr, 20);
            },
            CGRect::make(156, 124, 134, 56) },
        { "right and bottom against the neighbour's left and top",
            [](UIView& v, auto& n, UIView&) {
                // The right edge is 16 before the neighbour's left: 100 − 16 = 84, so x = 84 − 30
                // = 54. The bottom is 8 above its top: 80 − 8 = 72, so y = 72 − 20 = 52.
                anchorRight(v, n, 16);
                anchorBottom(v, n, 8);
                setWidth(v, C::equalToConstant, 30);
                setHeight(v, C::equalToConstant, 20);
            },
            CGRect::make(54, 52, 30, 20) },
        { "at-least and at-most edges hold against larger wishes",
            [](UIView& v, auto&, UIView&) {
                // The origin is (40, 30). At-most edges are insets from the far sides: the right
                // is at most 300 − 50 = 250, giving a width of 210, and the bottom at most 200 −
                // 60 = 140, giving a height of 110. The 500 wishes stretch the view as far as
                // these allow.
                anchorTopAtLeast(v, 30);
                anchorLeftAtLeast(v, 40);
                anchorRightAtMost(v, 50);
                anchorBottomAtMost(v, 60);
                wish(v.widthAnchor().constraintGreaterThanOrEqualToConstant(500));
                wish(v.heightAnchor().constraintGreaterThanOrEqualToConstant(500));
            },
            CGRect::make(40, 30, 210, 110) },
        { "fill width and height separately",
            [](UIView& v, auto&, UIView&) {
                // 300 − 2 × 10 = 280 wide and 200 − 2 × 5 = 190 high.
                fillSuperviewWidth(v, 10);
                fillSuperviewHeight(v, 5);
            },
            CGRect::make(10, 5, 280, 190) },
        { "fillView on the neighbour", [](UIView& v, auto& n, UIView&) { fillView(v, *n, 5); }, CGRect::make(105, 85, 40, 30) },
        { "aligned edges",
            [](UIView& v, auto& n, UIView&) {
                // Alignment margins go inward: top 80 + 2 = 82, left 100 + 3 = 103, right 150 − 4
                // = 146 (width 43), bottom 120 − 5 = 115 (height 33).
                alignTop(v, *n, 2);
                alignLeft(v, *n, 3);
                alignRight(v, *n, 4);
                alignBottom(v, *n, 5);
            },
            CGRect::make(103, 82, 43, 33) },
        { "relative sizes, centred on the neighbour",
            [](UIView& v, auto& n, UIView& c) {
                // The width is 300 × 0.5 + 10 = 160. The height is at most 40 × 2 = 80, and the
                // 1000 wish pushes it to that cap. The centre is (125, 100 + 5), giving the origin
                // (45, 65).
                setWidthRelative(v, c.widthAnchor(), C::equalToConstant, 10, 0.5);
                setHeightRelative(v, n->heightAnchor(), C::lessThanOrEqualToConstant, 0, 2);
                wish(v.heightAnchor().constraintEqualToConstant(1000));
                centerX(v, n->centerXAnchor());
                centerY(v, n->centerYAnchor(), 5);
            },
            CGRect::make(45, 65, 160, 80) },
        { "centred in the superview, square",
            [](UIView& v, auto&, UIView&) {
                // The height of 50 carries over to the width through makeSquare. The centre is
                // (150, 100 − 10), giving the origin (125, 65).
                centerXInSuperview(v);
                centerYInSuperview(v, -10);
                setHeight(v, C::equalToConstant, 50);
                makeSquare(v);
            },
            CGRect::make(125, 65, 50, 50) },
        { "centerWithMaxWidth when the width fits",
            [](UIView& v, auto&, UIView&) {
                // The 200 width fits inside 300 − 2 × 20 = 260, so it is kept and centred: x = 50.
                centerWithMaxWidth(v, 20, 200);
                anchorTop(v);
                setHeight(v, C::equalToConstant, 10);
            },
            CGRect::make(50, 0, 200, 10) },
        { "centerWithMaxWidth when it does not",
            [](UIView& v, auto&, UIView&) {
                // 400 does not fit, so the width stops at 260 between the 20-point margins, at x =
                // 20.
                centerWithMaxWidth(v, 20, 400);
                anchorTop(v);
                setHeight(v, C::equalToConstant, 10);
            },
            CGRect::make(20, 0, 260, 10) },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Fresh views for each case, so no constraint from one case carries into the next.
        auto container = UIView::create(CGRect::make(0, 0, 300, 200));
        auto neighbour = UIView::create(CGRect::make(100, 80, 50, 40));
        auto view = UIView::create();
        container->addSubview(neighbour);
        container->addSubview(view);
        testCase.apply(*view, neighbour, *container);
        // Every helper turns off the autoresizing translation; otherwise the frame-based
        // constraints would fight the new ones.
        EXPECT_FALSE(view->translatesAutoresizingMaskIntoConstraints());
        container->layoutIfNeeded();
        EXPECT_EQ(view->frame(), testCase.expected);
    }
}

TEST_F(UIViewLayoutTest, WithoutASuperviewNothingIsMadeButTheMaskIsStillOff)
{
    auto loose = UIView::create(CGRect::make(0, 0, 10, 10));
    // With no superview nothing is made, yet the flag is still cleared.
    fillSuperview(*loose, 16);
    EXPECT_FALSE(loose->translatesAutoresizingMaskIntoConstraints());
    EXPECT_TRUE(loose->constraints().empty());
    // Helpers that need a superview answer nullptr instead of a constraint.
    EXPECT_EQ(anchorTop(*loose, neighbour, 8), nullptr);
    EXPECT_EQ(anchorTopToSafeArea(*loose), nullptr);
    EXPECT_EQ(centerWithMaxWidth(*loose, 10, 100), nullptr);
    EXPECT_EQ(topConstraint(*loose), nullptr);

    // Sizes need no superview.
    auto height = setHeight(*loose, Comparator::equalToConstant, 44);
    // A size constraint is made and activated on the view alone.
    ASSERT_NE(height, nullptr);
    EXPECT_TRUE(height->isActive());
    EXPECT_EQ(height->constant(), 44);
    EXPECT_EQ(height->relation(), UIKit::NSLayoutRelation::equal);
}

TEST_F(UIViewLayoutTest, ConstraintsKeepThePlatformsShape)
{
    // Pinned to the superview, the right margin is stored as −16, so it lies inside the
    // container's edge.
    auto right = anchorRight(*view, nullptr, 16);
    EXPECT_EQ(right->firstItem(), UIKit::LayoutItem(view));
    EXPECT_EQ(right->firstAttribute(), NSLayoutAttribute::right);
    EXPECT_EQ(right->secondItem(), UIKit::LayoutItem(container));
    EXPECT_EQ(right->constant(), -16);
    auto nextTo = anchorRight(*view, neighbour, 16);
    // Against a neighbour, the right edge is tied to the neighbour's left.
    EXPECT_EQ(nextTo->secondAttribute(), NSLayoutAttribute::left);
    EXPECT_EQ(nextTo->secondItem(), UIKit::LayoutItem(neighbour));

    auto maxWidth = centerWithMaxWidth(*view, 20, 200);
    ASSERT_NE(maxWidth, nullptr);
    // centerWithMaxWidth answers its first width constraint, a ≤ relation at priority 250, while
    // the centring it adds sits at 750.
    EXPECT_EQ(maxWidth->relation(), UIKit::NSLayoutRelation::lessThanOrEqual); // the first width constraint
    EXPECT_EQ(maxWidth->priority(), 250);
    EXPECT_EQ(constraint(*view, view->centerXAnchor())->priority(), 750);
}

TEST_F(UIViewLayoutTest, ASafeAreaPinSitsOnTheSafeAreaNotTheSuperviewEdge)
{
    // The view is placed in a shown window's root controller, so its safe-area guide carries the
    // screen's insets.
    auto controller = UIKit::UIViewController::create();
    auto window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    auto content = UIView::create();
    controller->view()->addSubview(content);
    auto top = anchorTopToSafeArea(*content);
    anchorBottomToSafeArea(*content, 10);
    anchorLeftToSafeArea(*content, 0);
    anchorRightToSafeArea(*content, 0);
    EXPECT_EQ(top->secondItem(), UIKit::LayoutItem(controller->view()->safeAreaLayoutGuide()));
    EXPECT_EQ(safeAreaTop(*controller->view()), controller->view()->safeAreaLayoutGuide()->topAnchor());
    advance(0);
    auto insets = UIKit::UIScreen::defaultSafeAreaInsets;
    // Full 390 width; the height is 844 minus both insets and minus the 10-point bottom margin.
    EXPECT_EQ(content->frame(), CGRect::make(0, insets.top, 390, 844 - insets.top - insets.bottom - 10));
}

TEST_F(UIViewLayoutTest, LookupsFindTheConstraintsWhereThePlatformKeepsThem)
{
    // heightConstraint finds the first height constraint, not the later ≤ 44 one.
    auto first = setHeight(*view, Comparator::equalToConstant, 10);
    setHeight(*view, Comparator::lessThanOrEqualToConstant, 44);
    EXPECT_EQ(heightConstraint(*view), first);
    EXPECT_EQ(widthConstraint(*view), nullptr);

    auto square = UIView::create();
    container->addSubview(square);
    // The ratio ties width to height, so both lookups find it.
    auto ratio = makeSquare(*square);
    EXPECT_EQ(widthConstraint(*square), ratio);
    EXPECT_EQ(heightConstraint(*square), ratio);

    auto top = anchorTop(*view, nullptr, 3);
    auto centreX = centerX(*view, neighbour->centerXAnchor());
    auto left = anchorLeft(*view);
    EXPECT_EQ(topConstraint(*view), top);
    EXPECT_EQ(centerXConstraint(*view), centreX);
    // constraint() also matches a constraint where the view's anchor is the second anchor.
    EXPECT_EQ(constraint(*neighbour, neighbour->centerXAnchor()), centreX); // as the second anchor
    // leadingConstraint does not match a left constraint.
    EXPECT_EQ(leadingConstraint(*view), nullptr); // pinned by left, not leading
    EXPECT_EQ(bottomConstraint(*view), nullptr);
    EXPECT_EQ(constraint(*view, view->leftAnchor()), left);
}

TEST_F(UIViewLayoutTest, RemoveAllConstraintsClearsTheTreeButNotWhatTheSuperviewHolds)
{
    auto box = UIView::create();
    auto child = UIView::create();
    container->addSubview(box);
    box->addSubview(child);
    fillSuperview(*child, 4);                       // held by box
    setHeight(*child, Comparator::equalToConstant, 10); // held by child
    setWidth(*box, Comparator::equalToConstant, 80);  // held by box
    auto besideSibling = anchorLeft(*box, neighbour, 8); // held by container

    // Constraints held by box and by its subtree go; the one held by container stays active.
    removeAllConstraints(*box);
    EXPECT_TRUE(box->constraints().empty());
    EXPECT_TRUE(child->constraints().empty());
    EXPECT_TRUE(besideSibling->isActive());
    EXPECT_EQ(container->constraints(), (std::vector { besideSibling }));
}

TEST_F(UIViewLayoutTest, ClipCornersUsesHalfTheHeightUnlessGivenARadius)
{
    view->setFrame(CGRect::make(0, 0, 100, 40));
    // Without a radius, half the height is used: 40 / 2 = 20, and the view clips to its bounds.
    clipCorners(*view);
    EXPECT_EQ(view->layer()->cornerRadius(), 20);
    EXPECT_TRUE(view->clipsToBounds());
    clipCorners(*view, 6);
    EXPECT_EQ(view->layer()->cornerRadius(), 6);
}

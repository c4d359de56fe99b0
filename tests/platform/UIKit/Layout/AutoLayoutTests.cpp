/*
 * Checks constraint-based layout: frames from anchor constraints, which view holds each
 * constraint, priorities and inequalities, intrinsic size with hugging and compression resistance,
 * autoresizing masks, safe-area guides in a window, conflict logging, misuse that stops the
 * program, and the engine's own counters. The common path is a container, subviews from
 * constrainedSubview, NSLayoutConstraint::activate, and then layoutIfNeeded (or advance(0) in a
 * window) before frames are read; frames change only in that pass. Log lines are read from
 * m_console. solveCount and solverSymbolCount show how much work a pass did and how large the
 * solver has grown.
 */
#include "UIKit/LayoutEngine.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "QuillTest.h"

#include <functional>

using namespace UIKit;

namespace {

class AutoLayoutTest : public QuillTesting::QuillTest { };

// Turns translatesAutoresizingMaskIntoConstraints off before adding the view, so constraints alone
// place it. Views that keep the default, such as the sibling in the frame cases, keep the frames
// they were given.
std::shared_ptr<UIView> constrainedSubview(const std::shared_ptr<UIView>& parent)
{
    auto view = UIView::create();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(view);
    return view;
}

// Reports whatever size holds as its intrinsic content size. A test may change size and call
// invalidateIntrinsicContentSize so that the next pass takes it up.
class SizedView : public UIView {
public:
    static std::shared_ptr<SizedView> create(CGSize size)
    {
        // Built with new because the inherited UIView constructors are private here, out of reach
        // of std::make_shared.
        auto view = std::shared_ptr<SizedView>(new SizedView(CGRect::zero()));
        view->size = size;
        return view;
    }
    CGSize intrinsicContentSize() const override { return size; }
    CGSize size;

private:
    using UIView::UIView;
};

// One way to constrain a view, given the container, the view and a framed sibling, along with the
// frame the pass should produce.
struct FrameCase {
    const char* name;
    std::function<void(UIView& container, UIView& view, UIView& sibling)> constrain;
    CGRect expected;
};

} // namespace

TEST_F(AutoLayoutTest, AnchorsGiveTheFramesThePlatformGives)
{
    const FrameCase cases[] = {
        { "edges with margins",
            [](UIView& c, UIView& v, UIView&) {
                // Left 10 and right −20 in a 300-wide container leave 300 − 10 − 20 = 270; top 5
                // and bottom −15 in a height of 200 leave 180.
                NSLayoutConstraint::activate({ v.leftAnchor().constraintEqualTo(c.leftAnchor(), 10),
                    v.rightAnchor().constraintEqualTo(c.rightAnchor(), -20), v.topAnchor().constraintEqualTo(c.topAnchor(), 5),
                    v.bottomAnchor().constraintEqualTo(c.bottomAnchor(), -15) });
            },
            CGRect::make(10, 5, 270, 180) },
        { "leading and trailing are left and right",
            [](UIView& c, UIView& v, UIView&) {
                NSLayoutConstraint::activate({ v.leadingAnchor().constraintEqualTo(c.leadingAnchor(), 12),
                    v.trailingAnchor().constraintEqualTo(c.trailingAnchor(), -12), v.topAnchor().constraintEqualTo(c.topAnchor()),
                    v.heightAnchor().constraintEqualToConstant(44) });
            },
            CGRect::make(12, 0, 276, 44) },
        { "centred with a fixed size",
            [](UIView& c, UIView& v, UIView&) {
                // The centred x gives 150 − 50 = 100; the centre y of 100 + 10 = 110, less half
                // the height (25), gives 85.
                NSLayoutConstraint::activate({ v.centerXAnchor().constraintEqualTo(c.centerXAnchor()),
                    v.centerYAnchor().constraintEqualTo(c.centerYAnchor(), 10), v.widthAnchor().constraintEqualToConstant(100),
                    v.heightAnchor().constraintEqualToConstant(50) });
            },
            CGRect::make(100, 85, 100, 50) },
        { "multipliers on dimensions",
            [](UIView& c, UIView& v, UIView&) {
                // Width is 0.5 × 300 = 150, and height is 0.2 × 150 + 10 = 40, a constraint from
                // one of the view's dimensions to the other.
                NSLayoutConstraint::activate({ v.leftAnchor().constraintEqualTo(c.leftAnchor()),
                    v.topAnchor().constraintEqualTo(c.topAnchor()), v.widthAnchor().constraintEqualTo(c.widthAnchor(), 0.5, 0),
                    v.heightAnchor().constraintEqualTo(v.widthAnchor(), 0.2, 10) });
            },
            CGRect::make(0, 0, 150, 40) },
        { "inequalities hold against optional wishes",
            [](UIView& c, UIView& v, UIView&) {
                auto wishLeft = v.leftAnchor().constraintEqualTo(c.leftAnchor());
                wishLeft->setPriority(UILayoutPriorityDefaultLow);
                auto wishWidth = v.widthAnchor().constraintEqualToConstant(200);
                wishWidth->setPriority(500);
                // The required left ≥ 50 wins over the low-priority wish for 0, and the required
                // width ≤ 80 wins over the priority-500 wish for 200. Top and height sit at their
                // lower bounds, 20 and 30.
                NSLayoutConstraint::activate({ v.leftAnchor().constraintGreaterThanOrEqualTo(c.leftAnchor(), 50), wishLeft,
                    v.widthAnchor().constraintLessThanOrEqualToConstant(80), wishWidth,
                    v.topAnchor().constraintGreaterThanOrEqualTo(c.topAnchor(), 20), v.heightAnchor().constraintGreaterThanOrEqualToConstant(30) });
            },
            CGRect::make(50, 20, 80, 30) },
        { "pinned to a sibling with a frame",
            [](UIView& c, UIView& v, UIView& s) {
                // The sibling's frame (10, 10, 50, 40) feeds in: left is 60 + 8 = 68, top is 50 +
                // 4 = 54, the right edge at 300 leaves a width of 232, and height is 40.
                NSLayoutConstraint::activate({ v.leftAnchor().constraintEqualTo(s.rightAnchor(), 8),
                    v.topAnchor().constraintEqualTo(s.bottomAnchor(), 4), v.rightAnchor().constraintEqualTo(c.rightAnchor()),
                    v.heightAnchor().constraintEqualTo(s.heightAnchor()) });
            },
            CGRect::make(68, 54, 232, 40) },
        { "a higher priority is not given up for two lower ones",
            [](UIView& c, UIView& v, UIView&) {
                auto wide = v.widthAnchor().constraintEqualToConstant(100);
                wide->setPriority(750);
                auto narrow = v.widthAnchor().constraintEqualToConstant(50);
                narrow->setPriority(700);
                auto atMostNarrow = v.widthAnchor().constraintLessThanOrEqualToConstant(50);
                atMostNarrow->setPriority(700);
                // One constraint at 750 outweighs the two at 700 together, so the width stays 100.
                NSLayoutConstraint::activate({ v.leftAnchor().constraintEqualTo(c.leftAnchor()), v.topAnchor().constraintEqualTo(c.topAnchor()),
                    v.heightAnchor().constraintEqualToConstant(10), wide, narrow, atMostNarrow });
            },
            CGRect::make(0, 0, 100, 10) },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh container and sibling per case, so no constraints carry over from one case to
        // the next.
        auto container = UIView::create(CGRect::make(0, 0, 300, 200));
        auto sibling = UIView::create(CGRect::make(10, 10, 50, 40));
        container->addSubview(sibling);
        auto view = constrainedSubview(container);
        testCase.constrain(*container, *view, *sibling);
        container->layoutIfNeeded();
        EXPECT_EQ(view->frame(), testCase.expected);
        EXPECT_EQ(sibling->frame(), CGRect::make(10, 10, 50, 40)); // frames without constraints stay
    }
}

TEST_F(AutoLayoutTest, TheNearestCommonAncestorHoldsAConstraint)
{
    auto root = UIView::create(CGRect::make(0, 0, 300, 300));
    auto row = constrainedSubview(root);
    auto a = constrainedSubview(row);
    auto b = constrainedSubview(row);

    auto width = a->widthAnchor().constraintEqualToConstant(40);
    auto between = b->leftAnchor().constraintEqualTo(a->rightAnchor());
    auto toRoot = a->topAnchor().constraintEqualTo(root->safeAreaLayoutGuide()->topAnchor());
    auto square = a->widthAnchor().constraintEqualTo(a->heightAnchor());
    // Each constraint goes to the nearest view that holds both of its anchors. Width and square
    // involve only a, between joins a and b under row, and toRoot joins a to root's safe-area
    // guide.
    NSLayoutConstraint::activate({ width, between, toRoot, square });

    EXPECT_EQ(a->constraints(), (std::vector { width, square }));
    EXPECT_EQ(row->constraints(), (std::vector { between }));
    EXPECT_EQ(root->constraints(), (std::vector { toRoot }));
    EXPECT_TRUE(between->isActive());
    EXPECT_EQ(between->holder(), row);
    // A freshly made left anchor of b compares equal to the stored first anchor; secondAnchor has
    // to be dereferenced; b's right anchor does not match.
    EXPECT_EQ(between->firstAnchor(), b->leftAnchor());
    EXPECT_EQ(*between->secondAnchor(), a->rightAnchor());
    EXPECT_FALSE(between->firstAnchor() == b->rightAnchor());

    // Deactivating takes the constraint out of its holder's list.
    between->setActive(false);
    EXPECT_TRUE(row->constraints().empty());
    EXPECT_FALSE(between->isActive());
    // removeConstraints deactivates what it removes and leaves toRoot, which root holds, active.
    a->removeConstraints(a->constraints());
    EXPECT_TRUE(a->constraints().empty());
    EXPECT_FALSE(width->isActive());
    EXPECT_TRUE(toRoot->isActive());
}

TEST_F(AutoLayoutTest, AViewLeavingItsSuperviewTakesTheConstraintsAboutItWithIt)
{
    auto root = UIView::create(CGRect::make(0, 0, 300, 300));
    auto container = constrainedSubview(root);
    auto inner = constrainedSubview(container);
    auto sibling = constrainedSubview(root);
    auto pinContainer = container->leftAnchor().constraintEqualTo(root->leftAnchor());
    auto pinInner = inner->topAnchor().constraintEqualTo(root->topAnchor(), 8);      // held by root, about a subview
    auto siblingBelow = sibling->topAnchor().constraintEqualTo(container->bottomAnchor());
    auto innerInside = inner->leftAnchor().constraintEqualTo(container->leftAnchor());  // held by container
    auto ownWidth = container->widthAnchor().constraintEqualToConstant(100);
    NSLayoutConstraint::activate({ pinContainer, pinInner, siblingBelow, innerInside, ownWidth });

    // Removing container drops every constraint root held that mentions container or inner,
    // leaving root with none. The constraints container holds itself stay active.
    container->removeFromSuperview();
    EXPECT_TRUE(root->constraints().empty());
    EXPECT_FALSE(pinInner->isActive());
    EXPECT_TRUE(innerInside->isActive());
    EXPECT_TRUE(ownWidth->isActive());

    // Laid out on its own now, by what it still holds.
    container->setFrame(CGRect::make(0, 0, 100, 100));
    container->layoutIfNeeded();
    EXPECT_EQ(inner->frame().origin.x, 0);
}

TEST_F(AutoLayoutTest, AConstantChangeIsSolvedOncePerPassAndUntouchedPassesSolveNothing)
{
    auto container = UIView::create(CGRect::make(0, 0, 300, 200));
    auto view = constrainedSubview(container);
    auto top = view->topAnchor().constraintEqualTo(container->topAnchor(), 10);
    NSLayoutConstraint::activate({ top, view->rightAnchor().constraintEqualTo(container->rightAnchor()),
        view->widthAnchor().constraintEqualToConstant(30), view->heightAnchor().constraintEqualToConstant(30) });
    container->layoutIfNeeded();
    auto* engine = container->layoutEngine();
    ASSERT_NE(engine, nullptr);
    // The count after the first pass is the baseline; a second pass with nothing changed solves
    // nothing.
    auto solves = engine->solveCount();

    container->layoutIfNeeded();
    EXPECT_EQ(engine->solveCount(), solves);

    // A constant change only marks the layout: the frame still reads 10 until the next pass, which
    // solves exactly once.
    top->setConstant(60);
    EXPECT_EQ(view->frame().origin.y, 10); // nothing moves before the pass
    container->layoutIfNeeded();
    EXPECT_EQ(view->frame().origin.y, 60);
    EXPECT_EQ(engine->solveCount(), solves + 1);

    // The container's new size is an input of the next pass.
    container->setFrame(CGRect::make(0, 0, 400, 200));
    container->layoutIfNeeded();
    EXPECT_EQ(view->frame(), CGRect::make(370, 60, 30, 30));
    EXPECT_EQ(engine->solveCount(), solves + 2);
}

TEST_F(AutoLayoutTest, ConflictingRequiredConstraintsAreLoggedAndTheRestIsLaidOut)
{
    auto container = UIView::create(CGRect::make(0, 0, 300, 200));
    auto view = constrainedSubview(container);
    view->setAccessibilityIdentifier("box");
    // Two required widths disagree. The first activated, 100, is expected to hold, and the other,
    // 200, to be broken and logged once, with the view named by its accessibility identifier.
    NSLayoutConstraint::activate({ view->widthAnchor().constraintEqualToConstant(100),
        view->widthAnchor().constraintEqualToConstant(200), view->leftAnchor().constraintEqualTo(container->leftAnchor()),
        view->topAnchor().constraintEqualTo(container->topAnchor()), view->heightAnchor().constraintEqualToConstant(10) });
    container->layoutIfNeeded();
    EXPECT_EQ(view->frame().size.width, 100);
    auto lines = m_console.systemLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
        "[LayoutConstraints] Unable to simultaneously satisfy constraints. Will attempt to recover by breaking constraint "
        "UIView#box.width == 200");
}

TEST_F(AutoLayoutTest, ASafeAreaPinInAWindowFollowsTheScreensInsets)
{
    auto controller = UIViewController::create();
    auto window = UIWindow::create(UIScreen::main().bounds());
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    auto root = controller->view();
    auto content = constrainedSubview(root);
    auto guide = root->safeAreaLayoutGuide();
    NSLayoutConstraint::activate({ content->topAnchor().constraintEqualTo(guide->topAnchor()),
        content->bottomAnchor().constraintEqualTo(guide->bottomAnchor()),
        content->leftAnchor().constraintEqualTo(guide->leftAnchor(), 16),
        content->rightAnchor().constraintEqualTo(guide->rightAnchor(), -16) });
    // The window schedules its layout pass rather than running it at once, so advance(0) must come
    // before frames are read.
    advance(0); // the window's scheduled layout pass
    auto insets = UIScreen::defaultSafeAreaInsets;
    // The guide spans the 390 × 844 window minus the screen's insets, and content sits 16 in from
    // each side, making it 390 − 32 = 358 wide.
    EXPECT_EQ(content->frame(), CGRect::make(16, insets.top, 390 - 32, 844 - insets.top - insets.bottom));
    EXPECT_EQ(guide->layoutFrame(), CGRect::make(0, insets.top, 390, 844 - insets.top - insets.bottom));
}

TEST_F(AutoLayoutTest, IntrinsicContentSizeHugsAndResistsAtItsPriorities)
{
    auto container = UIView::create(CGRect::make(0, 0, 300, 200));
    auto label = SizedView::create({ 120, 30 });
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(label);
    auto maxWidth = label->widthAnchor().constraintLessThanOrEqualToConstant(100);
    NSLayoutConstraint::activate({ label->leftAnchor().constraintEqualTo(container->leftAnchor()),
        label->topAnchor().constraintEqualTo(container->topAnchor()) });
    // With no width constraint, the intrinsic 120 × 30 holds.
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame(), CGRect::make(0, 0, 120, 30));

    // A required maximum of 100 beats compression resistance and cuts the width to 100.
    maxWidth->setActive(true);
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame(), CGRect::make(0, 0, 100, 30));

    // The new size is taken up after invalidateIntrinsicContentSize; 60 is within the 100 limit,
    // so the frame becomes 60 × 20.
    label->size = { 60, 20 };
    label->invalidateIntrinsicContentSize();
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame(), CGRect::make(0, 0, 60, 20));
}

// A label 80 wide asked for another width by a constraint: hugging holds it
// from growing and compression resistance from shrinking, each giving way
// only to a higher priority, and holding outright when required.
TEST_F(AutoLayoutTest, HuggingAndCompressionResistanceGiveWayOnlyToHigherPriorities)
{
    using Axis = UILayoutConstraintAxis;
    // A label 80 x 30 at the container's top left, asked for another width.
    struct AskedLabel {
        std::shared_ptr<UIView> container = UIView::create(CGRect::make(0, 0, 300, 200));
        std::shared_ptr<SizedView> label = SizedView::create({ 80, 30 });
        // Builds the label and container, activates the constraints and lays them out in the
        // constructor, so a case only has to read the frame.
        AskedLabel(UILayoutPriority hugging, UILayoutPriority resistance, double width, UILayoutPriority priority)
        {
            label->setTranslatesAutoresizingMaskIntoConstraints(false);
            label->setContentHuggingPriority(hugging, Axis::horizontal);
            label->setContentCompressionResistancePriority(resistance, Axis::horizontal);
            container->addSubview(label);
            auto asked = label->widthAnchor().constraintEqualToConstant(width);
            asked->setPriority(priority);
            NSLayoutConstraint::activate({ label->leftAnchor().constraintEqualTo(container->leftAnchor()),
                label->topAnchor().constraintEqualTo(container->topAnchor()), asked });
            container->layoutIfNeeded();
        }
    };
    struct Case {
        const char* name;
        UILayoutPriority hugging, resistance;
        double askedWidth;
        UILayoutPriority askedPriority;
        double expectedWidth;
    };
    // Each row sets the asked width's priority against the priority that guards that direction.
    // Asking for 200, wider than the intrinsic 80, meets hugging; asking for 20, narrower, meets
    // compression resistance. The higher priority wins, and 1000 beats 999 in each row where it
    // appears.
    const Case cases[] = {
        { "hugging gives way to a higher priority", 250, 750, 200, 500, 200 },
        { "hugging holds against a lower one", 750, 750, 200, 500, 80 },
        { "resistance holds against a lower one", 250, 750, 20, 500, 80 },
        { "resistance gives way to a higher priority", 250, 250, 20, 500, 20 },
        { "required hugging holds against 999", 1000, 750, 200, 999, 80 },
        { "required resistance holds against 999", 250, 1000, 20, 999, 80 },
        { "both required hold against 999 either way", 1000, 1000, 20, 999, 80 },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AskedLabel asked(testCase.hugging, testCase.resistance, testCase.askedWidth, testCase.askedPriority);
        EXPECT_EQ(asked.label->frame(), CGRect::make(0, 0, testCase.expectedWidth, 30));
    }

    // A priority changed between passes takes effect at the next one.
    AskedLabel asked(UILayoutPriorityDefaultLow, UILayoutPriorityDefaultHigh, 200, 500);
    EXPECT_EQ(asked.label->frame().size.width, 200);
    asked.label->setContentHuggingPriority(UILayoutPriorityRequired, Axis::horizontal);
    asked.container->layoutIfNeeded();
    EXPECT_EQ(asked.label->frame().size.width, 80);
    asked.label->setContentHuggingPriority(251, Axis::horizontal);
    asked.container->layoutIfNeeded();
    EXPECT_EQ(asked.label->frame().size.width, 200);
}

TEST_F(AutoLayoutTest, AutoresizingMasksShareASuperviewsChangeAmongFlexibleParts)
{
    using M = UIViewAutoresizing;
    // The container grows from 300 × 200 to 400 × 300, adding 100 each way, shared among the
    // flexible parts in proportion. The left margin 10 and right margin 300 − 110 = 190 give the
    // left 100 × 10 / 200 = 5, so x becomes 15. The top margin 10 and bottom margin 200 − 60 = 140
    // give the top 100 × 10 / 150 ≈ 6.67.
    struct Case {
        M mask;
        CGRect expected;
    } cases[] = {
        { M::none, CGRect::make(10, 10, 100, 50) },
        { M::flexibleWidth, CGRect::make(10, 10, 200, 50) },
        { M::flexibleLeftMargin, CGRect::make(110, 10, 100, 50) },
        { M::flexibleLeftMargin | M::flexibleRightMargin, CGRect::make(15, 10, 100, 50) },
        { M::flexibleWidth | M::flexibleHeight, CGRect::make(10, 10, 200, 150) },
        { M::flexibleTopMargin | M::flexibleBottomMargin, CGRect::make(10, 10 + 100.0 * 10 / 150, 100, 50) },
    };
    for (auto& testCase : cases) {
        auto container = UIView::create(CGRect::make(0, 0, 300, 200));
        auto view = UIView::create(CGRect::make(10, 10, 100, 50));
        view->setAutoresizingMask(testCase.mask);
        container->addSubview(view);
        // Resizing the superview applies the masks at once, with no layout pass.
        container->setFrame(CGRect::make(0, 0, 400, 300));
        auto frame = view->frame();
        SCOPED_TRACE(unsigned(testCase.mask));
        // Compared as doubles with tolerance, since the two-margin cases divide by 150.
        EXPECT_DOUBLE_EQ(frame.origin.x, testCase.expected.origin.x);
        EXPECT_DOUBLE_EQ(frame.origin.y, testCase.expected.origin.y);
        EXPECT_DOUBLE_EQ(frame.size.width, testCase.expected.size.width);
        EXPECT_DOUBLE_EQ(frame.size.height, testCase.expected.size.height);
    }
}

TEST_F(AutoLayoutTest, ConstraintsBetweenUnrelatedHierarchiesStopTheProgram)
{
    auto a = UIView::create();
    auto b = UIView::create();
    // Activation needs a common ancestor, and two separate views have none, so the process stops
    // with this message.
    EXPECT_DEATH(a->leftAnchor().constraintEqualTo(b->leftAnchor())->setActive(true),
        "Unable to activate constraint with anchors UIView.left and UIView.left because they have no common ancestor");
}

TEST_F(AutoLayoutTest, TurningAnActiveConstraintFromRequiredToOptionalStopsTheProgram)
{
    auto view = UIView::create();
    auto width = view->widthAnchor().constraintEqualToConstant(10);
    // A priority change is checked only on an active constraint, and only when it crosses between
    // required and optional.
    width->setPriority(UILayoutPriorityDefaultHigh); // inactive: any change is fine
    width->setActive(true);
    width->setPriority(UILayoutPriorityDefaultLow); // optional to optional is fine too
    auto height = view->heightAnchor().constraintEqualToConstant(10);
    height->setActive(true);
    // The parentheses are escaped because EXPECT_DEATH matches its message as a regular
    // expression.
    EXPECT_DEATH(height->setPriority(999),
        "Mutating a priority from required to not on an installed constraint \\(or vice-versa\\) is not supported");
}

// A window whose screens come and go: the solver's size follows what is on
// screen, not how many screens ever were, and layout stays right across rebuilds.
TEST_F(AutoLayoutTest, ScreensComingAndGoingDoNotGrowTheSolver)
{
    auto root = UIView::create(CGRect::make(0, 0, 390, 844));
    auto bar = constrainedSubview(root);
    NSLayoutConstraint::activate({ bar->leftAnchor().constraintEqualTo(root->leftAnchor()),
        bar->rightAnchor().constraintEqualTo(root->rightAnchor()), bar->topAnchor().constraintEqualTo(root->topAnchor()),
        bar->heightAnchor().constraintEqualToConstant(44) });
    root->layoutIfNeeded();
    auto* engine = root->layoutEngine();
    ASSERT_NE(engine, nullptr);

    std::size_t afterFirstScreens = 0;
    // Each of the 500 rounds adds and removes a screen with eight constraints; the round % 7 term
    // in the top constant makes each round's constraints differ from the last round's.
    for (int round = 1; round <= 500; ++round) {
        auto screen = constrainedSubview(root);
        auto content = constrainedSubview(screen);
        NSLayoutConstraint::activate({ screen->leftAnchor().constraintEqualTo(root->leftAnchor()),
            screen->rightAnchor().constraintEqualTo(root->rightAnchor()), screen->topAnchor().constraintEqualTo(bar->bottomAnchor()),
            screen->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
            content->centerXAnchor().constraintEqualTo(screen->centerXAnchor()),
            content->topAnchor().constraintEqualTo(screen->topAnchor(), 8 + round % 7),
            content->widthAnchor().constraintEqualTo(screen->widthAnchor(), 0.4, 0),
            content->heightAnchor().constraintEqualToConstant(30) });
        root->layoutIfNeeded();
        ASSERT_EQ(screen->frame(), CGRect::make(0, 44, 390, 800)) << "round " << round;
        // Content is in screen coordinates: width 0.4 × 390 = 156, centred at 195, gives x 117,
        // and y is the round's top constant.
        ASSERT_EQ(content->frame(), CGRect::make(117, 8 + round % 7, 156, 30)) << "round " << round;
        screen->removeFromSuperview();
        root->layoutIfNeeded();
        ASSERT_EQ(bar->frame(), CGRect::make(0, 0, 390, 44)) << "round " << round;
        if (round == 10)
            afterFirstScreens = engine->solverSymbolCount();
    }
    EXPECT_LE(engine->solverSymbolCount(), 2 * afterFirstScreens);
}

// A view or constraint made right after another was released often takes its
// address; it must still be laid out as the new object it is.
TEST_F(AutoLayoutTest, ReplacedViewsAndConstraintsAreLaidOutAsNew)
{
    // Pins all four edges, inset by margin on each side.
    auto pinEdges = [](UIView& view, UIView& container, CGFloat margin) {
        NSLayoutConstraint::activate({ view.topAnchor().constraintEqualTo(container.topAnchor(), margin),
            view.bottomAnchor().constraintEqualTo(container.bottomAnchor(), -margin),
            view.rightAnchor().constraintEqualTo(container.rightAnchor(), -margin),
            view.leftAnchor().constraintEqualTo(container.leftAnchor(), margin) });
    };
    auto centreSquare = [](UIView& view, UIView& container) {
        NSLayoutConstraint::activate({ view.centerXAnchor().constraintEqualTo(container.centerXAnchor()),
            view.centerYAnchor().constraintEqualTo(container.centerYAnchor()), view.widthAnchor().constraintEqualToConstant(50),
            view.heightAnchor().constraintEqualToConstant(50) });
    };
    using Container = std::shared_ptr<UIView>;
    struct Case {
        const char* name;
        std::function<void(const Container&, std::shared_ptr<UIView>& view)> first, replace;
        CGRect expected;
    };
    const Case cases[] = {
        { "all constraints removed and made again with another margin",
            [&](const Container& c, std::shared_ptr<UIView>& v) { pinEdges(*v, *c, 0); },
            [&](const Container& c, std::shared_ptr<UIView>& v) {
                // Removes every constraint the container holds, then pins again 16 in, giving 300
                // − 32 = 268 by 200 − 32 = 168.
                c->removeConstraints(c->constraints());
                pinEdges(*v, *c, 16);
            },
            CGRect::make(16, 16, 268, 168) },
        { "one constraint replaced by another",
            [](const Container& c, std::shared_ptr<UIView>& v) {
                NSLayoutConstraint::activate({ v->topAnchor().constraintEqualTo(c->topAnchor(), 10),
                    v->leftAnchor().constraintEqualTo(c->leftAnchor()), v->widthAnchor().constraintEqualToConstant(30),
                    v->heightAnchor().constraintEqualToConstant(30) });
            },
            [](const Container& c, std::shared_ptr<UIView>& v) {
                // The front constraint is expected to be the first one activated, the top at 10;
                // its replacement puts y at 60.
                c->removeConstraint(c->constraints().front());
                v->topAnchor().constraintEqualTo(c->topAnchor(), 60)->setActive(true);
            },
            CGRect::make(0, 60, 30, 30) },
        { "a view replaced by a new one",
            [&](const Container& c, std::shared_ptr<UIView>& v) { centreSquare(*v, *c); },
            [&](const Container& c, std::shared_ptr<UIView>& v) {
                v->removeFromSuperview();
                // The old view is released before the new one is made, so the new one may take its
                // address. A centred 50 × 50 gives (150 − 25, 100 − 25) = (125, 75).
                v.reset();
                v = constrainedSubview(c);
                centreSquare(*v, *c);
            },
            CGRect::make(125, 75, 50, 50) },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto container = UIView::create(CGRect::make(0, 0, 300, 200));
        auto view = constrainedSubview(container);
        testCase.first(container, view);
        container->layoutIfNeeded();
        testCase.replace(container, view);
        container->layoutIfNeeded();
        EXPECT_EQ(view->frame(), testCase.expected);
    }
}

TEST_F(AutoLayoutTest, DuplicateRequiredConstraintsActAsTheRemainingOnesSay)
{
    auto container = UIView::create(CGRect::make(0, 0, 300, 200));
    auto label = SizedView::create({ 80, 30 });
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(label);
    // Two identical required widths agree, so the pass gives 200 with no log, and either one alone
    // still gives 200.
    auto first = label->widthAnchor().constraintEqualToConstant(200);
    auto second = label->widthAnchor().constraintEqualToConstant(200);
    NSLayoutConstraint::activate({ label->leftAnchor().constraintEqualTo(container->leftAnchor()),
        label->topAnchor().constraintEqualTo(container->topAnchor()), first, second });
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame().size.width, 200);

    // Either one alone still holds the width.
    first->setActive(false);
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame().size.width, 200);
    first->setActive(true);
    second->setActive(false);
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame().size.width, 200);
    EXPECT_TRUE(m_console.systemLogLines().empty());

    // A constant that the other copy contradicts is refused, and said so.
    second->setConstant(120);
    second->setActive(true);
    container->layoutIfNeeded();
    EXPECT_EQ(m_console.systemLogLines().size(), 1u);
    // First's new constant, 100, sets the width.
    first->setConstant(100);
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame().size.width, 100);
    auto before = m_console.systemLogLines().size();
    auto copy = label->widthAnchor().constraintEqualToConstant(100);
    copy->setActive(true);
    container->layoutIfNeeded();
    // The copy agreed at 100, then is changed to 140 while active. The width stays 100, and
    // exactly one more conflict line is logged.
    copy->setConstant(140);
    container->layoutIfNeeded();
    EXPECT_EQ(label->frame().size.width, 100);
    auto lines = m_console.systemLogLines();
    ASSERT_EQ(lines.size(), before + 1);
    // rfind from position 0 can only match at the start, so this checks that the line begins with
    // the conflict prefix.
    EXPECT_EQ(lines.back().rfind("[LayoutConstraints] Unable to simultaneously satisfy constraints.", 0), 0u) << lines.back();
}

TEST_F(AutoLayoutTest, ASafeAreaGuideOfAViewLaidOutByConstraintsFollowsItsSolvedFrame)
{
    auto controller = UIViewController::create();
    auto window = UIWindow::create(UIScreen::main().bounds());
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    auto root = controller->view();
    auto container = constrainedSubview(root);
    // The container fills root, so at first its safe area follows the screen's insets.
    NSLayoutConstraint::activate({ container->topAnchor().constraintEqualTo(root->topAnchor()),
        container->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        container->leftAnchor().constraintEqualTo(root->leftAnchor()),
        container->rightAnchor().constraintEqualTo(root->rightAnchor()) });
    auto content = constrainedSubview(container);
    auto guide = container->safeAreaLayoutGuide();
    NSLayoutConstraint::activate({ content->topAnchor().constraintEqualTo(guide->topAnchor()),
        content->bottomAnchor().constraintEqualTo(guide->bottomAnchor()),
        content->leftAnchor().constraintEqualTo(guide->leftAnchor()),
        content->rightAnchor().constraintEqualTo(guide->rightAnchor()) });
    advance(0);
    auto insets = UIScreen::defaultSafeAreaInsets;
    EXPECT_EQ(content->frame(), CGRect::make(0, insets.top, 390, 844 - insets.top - insets.bottom));

    // Moved down by 100, the container is covered by the bottom inset only.
    root->constraints().front()->setConstant(100);
    advance(0);
    EXPECT_EQ(container->frame(), CGRect::make(0, 100, 390, 744));
    EXPECT_EQ(content->frame(), CGRect::make(0, 0, 390, 744 - insets.bottom));
}

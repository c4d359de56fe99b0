/*
 * Exercises UIView on its own: frame, bounds and center arithmetic, subview ownership and sibling
 * order, the superview and window hooks, hard stops on cycles and off-thread use, layout passes
 * that wait for the run loop, hit testing with coordinate conversion, safe-area insets, class
 * names and automation properties. RecordingView counts layout passes and logs the hierarchy hooks
 * it receives.
 */
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "QuillTest.h"

#include <thread>

using namespace UIKit;
using CoreGraphics::CGRect;

namespace {

class UIViewTest : public QuillTesting::QuillTest { };

// Records the hierarchy hooks it receives.
class RecordingView : public UIView {
public:
    // The constructor is private and inherited from UIView, so these views are made only through
    // create, which wraps them in a shared_ptr.
    static std::shared_ptr<RecordingView> create(CGRect frame = {}) { return std::shared_ptr<RecordingView>(new RecordingView(frame)); }
    std::vector<std::string> events;
    int layouts = 0;

    // A null target is logged with a (nil) suffix, so a test can tell a move out from a move in.
    void willMoveToSuperview(const std::shared_ptr<UIView>& view) override { events.push_back(view ? "willMoveToSuperview" : "willMoveToSuperview(nil)"); }
    void didMoveToSuperview() override { events.push_back("didMoveToSuperview"); }
    void willMoveToWindow(const std::shared_ptr<UIWindow>& window) override { events.push_back(window ? "willMoveToWindow" : "willMoveToWindow(nil)"); }
    void didMoveToWindow() override { events.push_back("didMoveToWindow"); }
    void layoutSubviews() override { ++layouts; }

private:
    using UIView::UIView;
};

TEST_F(UIViewTest, FrameBoundsAndCenterStayConsistent)
{
    auto view = UIView::create(CGRect::make(10, 20, 100, 50));
    EXPECT_EQ(view->bounds(), CGRect::make(0, 0, 100, 50));
    // The center is the frame's middle: 10 + 100/2 = 60 and 20 + 50/2 = 45.
    EXPECT_EQ(view->center(), (CGPoint { 60, 45 }));

    view->setCenter({ 0, 0 });
    EXPECT_EQ(view->frame(), CGRect::make(-50, -25, 100, 50));

    // A bounds origin scrolls the content; it does not move the view.
    view->setBounds(CGRect::make(5, 5, 40, 40));
    // The new 40 by 40 size is laid around the unchanged center (0, 0), giving origin (-20, -20).
    EXPECT_EQ(view->frame(), CGRect::make(-20, -20, 40, 40));
    EXPECT_EQ(view->bounds().origin, (CGPoint { 5, 5 }));
}

TEST_F(UIViewTest, SubviewsAreOwnedAndTheSuperviewLinkIsWeak)
{
    auto child = UIView::create();
    {
        auto parent = UIView::create();
        parent->addSubview(child);
        EXPECT_EQ(child->superview(), parent);
        ASSERT_EQ(parent->subviews().size(), 1u);
    }
    // The parent went away; the child it owned survives through our reference.
    EXPECT_EQ(child->superview(), nullptr);

    std::weak_ptr<UIView> weakChild;
    {
        auto parent = UIView::create();
        auto owned = UIView::create();
        weakChild = owned;
        parent->addSubview(owned);
        // Our reference is dropped; the parent's subview list keeps the view alive until the
        // parent is destroyed at the end of the block.
        owned.reset();
        EXPECT_FALSE(weakChild.expired());
    }
    EXPECT_TRUE(weakChild.expired());
}

TEST_F(UIViewTest, AddingAViewMovesItFromItsOldSuperviewAndReordersSiblings)
{
    auto a = UIView::create(), b = UIView::create();
    auto x = UIView::create(), y = UIView::create(), z = UIView::create();
    a->addSubview(x);
    a->addSubview(y);
    a->addSubview(z);
    b->addSubview(y);
    EXPECT_EQ(a->subviews(), (std::vector<std::shared_ptr<UIView>> { x, z }));
    EXPECT_EQ(y->superview(), b);

    a->addSubview(x); // already there: moves to the front (top)
    EXPECT_EQ(a->subviews(), (std::vector<std::shared_ptr<UIView>> { z, x }));
    // Traced: after the move x is last (z, x); inserting y at 0 gives y, z, x; b goes right above
    // y, giving y, b, z, x. sendSubviewToBack then bringSubviewToFront give x, b, z, y.
    a->insertSubview(y, 0);
    a->insertSubviewAbove(b, y);
    EXPECT_EQ(a->subviews(), (std::vector<std::shared_ptr<UIView>> { y, b, z, x }));
    a->sendSubviewToBack(x);
    a->bringSubviewToFront(y);
    EXPECT_EQ(a->subviews(), (std::vector<std::shared_ptr<UIView>> { x, b, z, y }));
    EXPECT_TRUE(b->subviews().empty());

    y->removeFromSuperview();
    EXPECT_EQ(y->superview(), nullptr);
    EXPECT_EQ(a->subviews().size(), 3u);
    y->removeFromSuperview(); // no superview: nothing happens
}

TEST_F(UIViewTest, HierarchyHooksRunInOrderAndWindowChangesReachDescendants)
{
    auto window = UIWindow::create(CGRect::make(0, 0, 390, 844));
    auto container = UIView::create();
    auto leaf = RecordingView::create();
    container->addSubview(leaf);
    // Joining a superview that is in no window fires only the superview hooks.
    EXPECT_EQ(leaf->events, (std::vector<std::string> { "willMoveToSuperview", "didMoveToSuperview" }));
    EXPECT_EQ(leaf->window(), nullptr);

    leaf->events.clear();
    // leaf's own superview is unchanged, yet it gets the window hooks because an ancestor entered
    // the window.
    window->addSubview(container);
    EXPECT_EQ(leaf->window(), window);
    EXPECT_EQ(leaf->events, (std::vector<std::string> { "willMoveToWindow", "didMoveToWindow" }));

    leaf->events.clear();
    container->removeFromSuperview();
    EXPECT_EQ(leaf->window(), nullptr);
    EXPECT_EQ(leaf->events, (std::vector<std::string> { "willMoveToWindow(nil)", "didMoveToWindow" }));
}

TEST_F(UIViewTest, AddingAnAncestorAsSubviewStops)
{
    auto parent = UIView::create();
    auto child = UIView::create();
    parent->addSubview(child);
    // Both calls would make a cycle, self included, and stop the process with the same message.
    EXPECT_DEATH(child->addSubview(parent), "can't add self or an ancestor as subview");
    EXPECT_DEATH(child->addSubview(child), "can't add self or an ancestor as subview");
}

TEST_F(UIViewTest, EntryPointsOffTheMainThreadStop)
{
    auto view = UIView::create();
    // addSubview checks the calling thread; called from a worker thread, it stops the process with
    // the message below.
    EXPECT_DEATH(
        {
            std::thread worker([&] { view->addSubview(UIView::create()); });
            worker.join();
        },
        "must be used from the main thread only");
}

TEST_F(UIViewTest, LayoutRequestsInAWindowCoalesceIntoOnePassOnTheRunLoop)
{
    auto window = UIWindow::create(CGRect::make(0, 0, 390, 844));
    auto view = RecordingView::create(CGRect::make(0, 0, 10, 10));
    window->addSubview(view);
    // Adding to the window schedules one pass, which the zero-length advance runs.
    advance(0);
    ASSERT_EQ(view->layouts, 1);

    view->setNeedsLayout();
    view->setNeedsLayout();
    view->setFrame(CGRect::make(0, 0, 20, 20));
    EXPECT_EQ(view->layouts, 1); // nothing until the loop turns
    advance(0);
    EXPECT_EQ(view->layouts, 2);

    // layoutIfNeeded runs a pending pass at once, and only a pending one.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    view->layoutIfNeeded();
    // The first layoutIfNeeded clears the pending pass, so the second call and the next loop turn
    // add none.
    EXPECT_EQ(view->layouts, 3);
    advance(0);
    EXPECT_EQ(view->layouts, 3);
}

TEST_F(UIViewTest, HitTestFindsTheTopmostInteractiveViewAndConvertsCoordinates)
{
    auto root = UIView::create(CGRect::make(0, 0, 300, 300));
    auto panel = UIView::create(CGRect::make(100, 100, 100, 100));
    auto button = UIView::create(CGRect::make(10, 10, 20, 20));
    auto cover = UIView::create(CGRect::make(0, 0, 50, 50));
    root->addSubview(panel);
    panel->addSubview(button);
    // panel sits at (100, 100) and button at (10, 10) inside it, so (115, 115) in root lands at
    // (5, 5) in button, and button's bounds span (110, 110) to (130, 130) in root.
    EXPECT_EQ(root->hitTest({ 115, 115 }), button);
    EXPECT_EQ(button->convertPointFrom({ 115, 115 }, root.get()), (CGPoint { 5, 5 }));
    EXPECT_EQ(button->convertRectTo(button->bounds(), root.get()), CGRect::make(110, 110, 20, 20));

    panel->addSubview(cover);
    // cover, added after button, lies above it over 100 to 150 in root, so it wins; hidden, it is
    // skipped; with button not taking touches, panel is found. (400, 400) is outside root's 300 by
    // 300, giving nullptr.
    EXPECT_EQ(root->hitTest({ 115, 115 }), cover);
    cover->setHidden(true);
    EXPECT_EQ(root->hitTest({ 115, 115 }), button);
    button->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({ 115, 115 }), panel);
    EXPECT_EQ(root->hitTest({ 400, 400 }), nullptr);
}

TEST_F(UIViewTest, SafeAreaFollowsTheWindowOfTheScreen)
{
    auto window = UIWindow::create(CGRect::make(0, 0, 390, 844));
    EXPECT_EQ(window->safeAreaInsets(), (UIEdgeInsets { 47, 0, 34, 0 }));
    auto middle = UIView::create(CGRect::make(0, 100, 390, 100));
    auto top = UIView::create(CGRect::make(0, 0, 390, 100));
    window->addSubview(middle);
    window->addSubview(top);
    // Each view gets the part of the window's insets it overlaps: top spans 0 to 100 and takes the
    // 47 at the top, middle spans 100 to 200 and takes none, and the bottom 34 reaches neither.
    EXPECT_EQ(middle->safeAreaInsets(), UIEdgeInsets::zero());
    EXPECT_EQ(top->safeAreaInsets(), (UIEdgeInsets { 47, 0, 0, 0 }));
    EXPECT_EQ(UIView::create()->safeAreaInsets(), UIEdgeInsets::zero());
}

TEST_F(UIViewTest, ClassNamesDropNamespaces)
{
    EXPECT_EQ(UIView::create()->className(), "UIView");
    EXPECT_EQ(RecordingView::create()->className(), "RecordingView");
    EXPECT_EQ(platformClassName(typeid(std::vector<UIView*>).name()).substr(0, 14), "vector<UIView*");
}

TEST_F(UIViewTest, AutomationPropertiesShowTheKeyState)
{
    auto view = UIView::create(CGRect::make(1, 2, 3, 4));
    Foundation::Value::Dictionary properties;
    view->automationProperties(properties);
    EXPECT_EQ(properties["frame"], (Foundation::Value::Array { 1.0, 2.0, 3.0, 4.0 }));
    EXPECT_EQ(properties.count("backgroundColor"), 0u);

    view->setBackgroundColor(UIColor::white());
    view->setAlpha(2); // clamped
    view->setAccessibilityIdentifier("splash");
    properties.clear();
    view->automationProperties(properties);
    EXPECT_EQ(properties["backgroundColor"], Foundation::Value("#FFFFFFFF"));
    EXPECT_EQ(properties.count("alpha"), 0u);
    EXPECT_EQ(properties["accessibilityIdentifier"], Foundation::Value("splash"));
}

} // namespace

// What the desktop window repaints after each kind of change to the view
// tree: only the areas that changed, nothing when nothing did.
#include "Host/ViewTreeDamage.h"

#include "QuillTest.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

using Desktop::ViewTreeDamage;
using UIKit::CGRect;

namespace {

// A 390 by 844 window holding a white panel with a label, and a separate view near the bottom,
// each with extra layers. Every test case builds its own scene, so no change carries over into the
// next case.
struct Scene {
    std::shared_ptr<UIKit::UIWindow> window;
    std::shared_ptr<UIKit::UIView> panel;
    std::shared_ptr<UIKit::UILabel> label;
    std::shared_ptr<UIKit::UIView> other;

    static Scene make()
    {
        Scene scene;
        scene.window = UIKit::UIWindow::create(CGRect::make(0, 0, 390, 844));
        scene.window->makeKeyAndVisible();
        scene.panel = UIKit::UIView::create(CGRect::make(20, 100, 200, 100));
        scene.panel->setBackgroundColor(UIKit::UIColor::white());
        scene.window->addSubview(scene.panel);
        // The label's frame (10, 10) lies inside the panel at (20, 100), so in window coordinates
        // it is (30, 110, 100, 20), the labelArea used below.
        scene.label = UIKit::UILabel::create(CGRect::make(10, 10, 100, 20));
        scene.label->setText("Hello");
        scene.panel->addSubview(scene.label);
        scene.other = UIKit::UIView::create(CGRect::make(0, 500, 390, 44));
        scene.window->addSubview(scene.other);
        // Layers of their own, as a video preview adds one to its view.
        auto picture = QuartzCore::CALayer::create();
        picture->setFrame(CGRect::make(0, 0, 200, 100));
        scene.panel->layer()->addSublayer(picture);
        auto inner = QuartzCore::CALayer::create();
        inner->setFrame(CGRect::make(0, 0, 40, 44));
        auto outer = QuartzCore::CALayer::create();
        outer->setFrame(CGRect::make(0, 0, 390, 44));
        outer->addSublayer(inner);
        scene.other->layer()->addSublayer(outer);
        // Settles frames before the first collect, so the baseline it records matches the laid-out
        // tree.
        scene.window->layoutIfNeeded();
        return scene;
    }
};

// Orders rects by y, x, width and height, then drops exact repeats, so comparisons ignore the
// order and duplicates in collect's output.
std::vector<CGRect> sorted(std::vector<CGRect> rects)
{
    std::sort(rects.begin(), rects.end(), [](const CGRect& a, const CGRect& b) {
        return std::tie(a.origin.y, a.origin.x, a.size.width, a.size.height) < std::tie(b.origin.y, b.origin.x, b.size.width, b.size.height);
    });
    rects.erase(std::unique(rects.begin(), rects.end()), rects.end());
    return rects;
}

using ViewTreeDamageTest = QuillTesting::QuillTest;

TEST_F(ViewTreeDamageTest, FirstWalkAndInvalidateAllCoverTheWindowAndAnUnchangedTreeNothing)
{
    auto scene = Scene::make();
    ViewTreeDamage damage;
    // The first walk has no earlier state and damages the whole window. A second walk with nothing
    // changed returns nothing, and advance(1) shows that time passing alone damages nothing.
    EXPECT_EQ(damage.collect(*scene.window), std::vector<CGRect> { CGRect::make(0, 0, 390, 844) });
    EXPECT_TRUE(damage.collect(*scene.window).empty());
    advance(1);
    EXPECT_TRUE(damage.collect(*scene.window).empty());
    // Drops the recorded state, so the next walk again covers the whole window.
    damage.invalidateAll();
    EXPECT_EQ(damage.collect(*scene.window), std::vector<CGRect> { CGRect::make(0, 0, 390, 844) });
}

TEST_F(ViewTreeDamageTest, EachChangeDamagesOnlyWhereItShows)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        std::vector<CGRect> expected;
    };
    const CGRect labelArea = CGRect::make(30, 110, 100, 20);
    const CGRect panelArea = CGRect::make(20, 100, 200, 100);
    const CGRect otherArea = CGRect::make(0, 500, 390, 44);
    // Worked cases: a centre of (195, 622) with height 44 puts other's top at 600; the panel
    // centred at (120, 160) moves to y 110 and takes the label to (30, 120); a shadow offset of
    // (4, 6) widens the panel's damage to 204 by 106; a bounds origin y of 5 draws the label 5
    // higher, at 105.
    const std::vector<Case> cases = {
        { "label text", [](Scene& s) { s.label->setText("Bye"); }, { labelArea } },
        { "needs display", [](Scene& s) { s.label->setNeedsDisplay(); }, { labelArea } },
        { "background colour", [](Scene& s) { s.panel->setBackgroundColor(UIKit::UIColor::black()); }, { panelArea } },
        { "moved: old and new place", [](Scene& s) { s.other->setCenter({ 195, 622 }); }, { otherArea, CGRect::make(0, 600, 390, 44) } },
        { "moved with its subviews", [](Scene& s) { s.panel->setCenter({ 120, 160 }); },
            { panelArea, labelArea, CGRect::make(20, 110, 200, 100), CGRect::make(30, 120, 100, 20) } },
        { "hidden", [](Scene& s) { s.label->setHidden(true); }, { labelArea } },
        { "alpha fades the subtree", [](Scene& s) { s.panel->setAlpha(0.5); }, { panelArea, labelArea } },
        { "removed", [](Scene& s) { s.label->removeFromSuperview(); }, { labelArea } },
        { "added", [](Scene& s) { s.panel->addSubview(UIKit::UIView::create(CGRect::make(0, 0, 5, 5))); }, { CGRect::make(20, 100, 5, 5) } },
        { "layer border", [](Scene& s) { s.panel->layer()->setBorderWidth(2); }, { panelArea } },
        // A layer whose content changes by itself (a video layer's new frame).
        { "a sublayer's content", [](Scene& s) { s.panel->layer()->sublayers().front()->setNeedsDisplay(); }, { panelArea } },
        { "content of a sublayer's sublayer", [](Scene& s) { s.other->layer()->sublayers().front()->sublayers().front()->setNeedsDisplay(); }, { otherArea } },
        { "stacking order", [](Scene& s) { s.window->sendSubviewToBack(s.other); }, { panelArea, otherArea } },
        { "a shadow appears beside the view",
            [](Scene& s) {
                s.panel->layer()->setShadowColor(CoreGraphics::CGColor { 0, 0, 0, 1 });
                s.panel->layer()->setShadowOpacity(0.5);
                s.panel->layer()->setShadowOffset({ 4, 6 });
            },
            { panelArea, CGRect::make(20, 100, 204, 106) } },
        { "scrolled content: the content moves", [](Scene& s) { s.panel->setBounds(CGRect::make(0, 5, 200, 100)); }, { labelArea, CGRect::make(30, 105, 100, 20) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = Scene::make();
        ViewTreeDamage damage;
        // The first collect records the baseline, so the second one reports only what the change
        // did.
        damage.collect(*scene.window);
        c.change(scene);
        auto got = sorted(damage.collect(*scene.window));
        auto expected = sorted(c.expected);
        EXPECT_EQ(got, expected);
        // A further walk finds nothing, which shows that collect uses up the damage it reports.
        EXPECT_TRUE(damage.collect(*scene.window).empty());
    }
}

TEST_F(ViewTreeDamageTest, AViewsShadowIsRepaintedWhereverItFalls)
{
    auto scene = Scene::make();
    scene.panel->layer()->setShadowColor(CoreGraphics::CGColor { 0, 0, 0, 1 });
    scene.panel->layer()->setShadowOpacity(0.5);
    scene.panel->layer()->setShadowOffset({ 4, 6 });
    ViewTreeDamage damage;
    damage.collect(*scene.window);
    // Moved: the old place and the new, each with its shadow.
    scene.panel->setCenter({ 120, 250 });
    EXPECT_EQ(sorted(damage.collect(*scene.window)),
        sorted({ CGRect::make(20, 100, 204, 106), CGRect::make(30, 110, 100, 20), CGRect::make(20, 200, 204, 106), CGRect::make(30, 210, 100, 20) }));
    // Without a background there is no shadow: the area it covered is painted again.
    scene.panel->setBackgroundColor(std::nullopt);
    // Both the old shadowed area and the panel's own rect at its new place are repainted.
    EXPECT_EQ(sorted(damage.collect(*scene.window)), sorted({ CGRect::make(20, 200, 204, 106), CGRect::make(20, 200, 200, 100) }));
    EXPECT_TRUE(damage.collect(*scene.window).empty());
}

TEST_F(ViewTreeDamageTest, ClippingAncestorsLimitTheDamage)
{
    auto scene = Scene::make();
    scene.panel->setClipsToBounds(true);
    ViewTreeDamage damage;
    damage.collect(*scene.window);
    scene.label->setFrame(CGRect::make(150, 80, 100, 40)); // reaches past the panel's right and bottom edges
    // In window coordinates the label now spans (170, 180, 100, 40); the clipping panel ends at x
    // 220 and y 200, so the new damage is cut to 50 by 20. The old label rect is damaged as well.
    EXPECT_EQ(sorted(damage.collect(*scene.window)), sorted({ CGRect::make(30, 110, 100, 20), CGRect::make(170, 180, 50, 20) }));
}

} // namespace

/*
 * Checks UIWindow's key-window rules, its weak membership in a UIWindowScene, and the transitions
 * UIView::transition records on a view. A transition runs its animation block at once and stays
 * visible through runningTransition until advance() moves the clock past its duration. It then
 * calls its completion with true. A newer transition on the same view cuts the older one short,
 * and the older completion gets false.
 */
#include "UIKit/UIScene.h"
#include "UIKit/UISceneSession.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "QuillTest.h"

using namespace UIKit;
using CoreGraphics::CGRect;

namespace {

class UIWindowTest : public QuillTesting::QuillTest { };

TEST_F(UIWindowTest, OneKeyWindowAtATime)
{
    auto a = UIWindow::create(UIScreen::main().bounds());
    auto b = UIWindow::create(UIScreen::main().bounds());
    EXPECT_TRUE(a->isHidden());
    EXPECT_EQ(UIWindow::keyWindow(), nullptr);

    a->makeKeyAndVisible();
    EXPECT_FALSE(a->isHidden());
    EXPECT_TRUE(a->isKeyWindow());
    b->makeKeyAndVisible();
    EXPECT_FALSE(a->isKeyWindow());
    EXPECT_EQ(UIWindow::keyWindow(), b);

    b->setHidden(true); // a hidden window is not key
    // Hiding b clears the key window instead of handing it back to a; a has to ask again with
    // makeKey.
    EXPECT_EQ(UIWindow::keyWindow(), nullptr);
    b.reset();
    a->makeKey();
    EXPECT_EQ(UIWindow::keyWindow(), a);
}

TEST_F(UIWindowTest, TheSceneHoldsItsWindowsWeakly)
{
    auto scene = UIWindowScene::create(UISceneSession::create(UISceneSessionRole::windowApplication));
    auto window = UIWindow::create(scene);
    EXPECT_EQ(window->windowScene(), scene);
    // A window made for a scene takes the main screen's bounds and has the scene as its next
    // responder.
    EXPECT_EQ(window->frame(), UIScreen::main().bounds());
    EXPECT_EQ(scene->windows(), (std::vector<std::shared_ptr<UIWindow>> { window }));
    window->makeKeyAndVisible();
    EXPECT_EQ(scene->keyWindow(), window);
    EXPECT_EQ(window->nextResponder(), scene);

    auto other = UIWindowScene::create(UISceneSession::create(UISceneSessionRole::windowApplication));
    window->setWindowScene(other);
    EXPECT_TRUE(scene->windows().empty());
    // Changing scenes removes the window from the old list, and destroying it empties the new one,
    // so the scene holds no strong reference.
    window.reset();
    EXPECT_TRUE(other->windows().empty());
}

TEST_F(UIWindowTest, ATransitionIsRecordedUntilItsDurationHasPassed)
{
    auto window = UIWindow::create(UIScreen::main().bounds());
    std::vector<std::string> order;
    UIView::transition(window, Foundation::Seconds(0.3), UIViewAnimationOptions::transitionCrossDissolve,
        [&] { order.push_back("animations"); }, [&](bool finished) { order.push_back(finished ? "finished" : "cut"); });
    EXPECT_EQ(order, (std::vector<std::string> { "animations" })); // the block runs at once

    auto running = window->runningTransition();
    ASSERT_TRUE(running);
    EXPECT_EQ(transitionKind(running->options), UIViewAnimationOptions::transitionCrossDissolve);
    EXPECT_EQ(running->duration, Foundation::Seconds(0.3));

    advance(0.299);
    // Still running 1 ms before the 0.3-second duration ends; gone 1 ms after it, with the
    // completion told it finished.
    EXPECT_TRUE(window->runningTransition());
    advance(0.002);
    EXPECT_FALSE(window->runningTransition());
    EXPECT_EQ(order, (std::vector<std::string> { "animations", "finished" }));
}

TEST_F(UIWindowTest, ASecondTransitionCutsTheFirstShort)
{
    auto view = UIView::create();
    std::vector<std::string> order;
    UIView::transition(view, Foundation::Seconds(0.3), UIViewAnimationOptions::transitionCrossDissolve, {},
        [&](bool finished) { order.push_back(std::string("first ") + (finished ? "finished" : "cut")); });
    auto first = view->runningTransition();
    advance(0.1);
    UIView::transition(view, Foundation::Seconds(0.3), UIViewAnimationOptions::transitionCrossDissolve, {},
        [&](bool finished) { order.push_back(std::string("second ") + (finished ? "finished" : "cut")); });
    ASSERT_TRUE(view->runningTransition());
    // Starting a second transition on the same view gives it a higher serial; the first's
    // completion arrives with false on the next loop turn.
    EXPECT_GT(view->runningTransition()->serial, first->serial);
    advance(0);
    EXPECT_EQ(order, (std::vector<std::string> { "first cut" }));
    advance(0.3);
    EXPECT_EQ(order, (std::vector<std::string> { "first cut", "second finished" }));
}

TEST_F(UIWindowTest, ATransitionCompletesEvenWhenItsViewGoesAway)
{
    auto view = UIView::create();
    bool finished = false;
    UIView::transition(view, Foundation::Seconds(0.3), UIViewAnimationOptions::transitionCrossDissolve, {}, [&](bool) { finished = true; });
    // The completion still runs at the end of the duration after the only reference to the view is
    // dropped.
    view.reset();
    advance(0.3);
    EXPECT_TRUE(finished);
}

} // namespace

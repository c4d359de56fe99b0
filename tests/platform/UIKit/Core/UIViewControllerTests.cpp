/*
 * Drives UIViewController through its lifecycle and checks the order of hooks it receives.
 * JournalController writes "name.hook" entries into a journal vector that several controllers
 * share, so one test can compare a single interleaved sequence across root, child and presented
 * controllers. The tests cover lazy view loading, swapping a window's root, the console line for a
 * hook that skips its superclass, forwarding appearance to children, and presentation. Animated
 * steps finish only after advance() moves the run loop's clock.
 */
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "QuillTest.h"

using namespace UIKit;
using CoreGraphics::CGRect;

namespace {

class UIViewControllerTest : public QuillTesting::QuillTest { };

// Writes every hook it receives into a shared journal, prefixed with its name.
class JournalController : public UIViewController {
public:
    // The caller passes the journal, so controllers built with the same one append to one vector
    // in the order the framework calls them; the name prefixes each entry, so "a" turns a load
    // into "a.loadView".
    static std::shared_ptr<JournalController> create(std::string name, std::shared_ptr<std::vector<std::string>> journal)
    {
        auto controller = std::shared_ptr<JournalController>(new JournalController);
        controller->m_name = std::move(name);
        controller->m_journal = std::move(journal);
        return controller;
    }

    // The entry is written before the superclass's loadView creates the view, which the first test
    // shows is sized to the main screen's bounds.
    void loadView() override { note("loadView"); UIViewController::loadView(); }
    void viewDidLoad() override { note("viewDidLoad"); }
    // Both appear hooks call the superclass before noting; a viewWillAppear that skips it gets a
    // console line, as the ForgetfulController test shows, and the tests expect none from this
    // class.
    void viewWillAppear(Animated animated) override { UIViewController::viewWillAppear(animated); note("viewWillAppear"); }
    void viewDidAppear(Animated animated) override { UIViewController::viewDidAppear(animated); note("viewDidAppear"); }
    void viewWillDisappear(Animated) override { note("viewWillDisappear"); }
    void viewDidDisappear(Animated) override { note("viewDidDisappear"); }

private:
    void note(const std::string& event) { m_journal->push_back(m_name + "." + event); }
    std::string m_name;
    std::shared_ptr<std::vector<std::string>> m_journal;
};

using Journal = std::vector<std::string>;

TEST_F(UIViewControllerTest, TheViewLoadsOnceOnFirstUseWithTheScreenSize)
{
    auto journal = std::make_shared<Journal>();
    auto controller = JournalController::create("a", journal);
    EXPECT_FALSE(controller->isViewLoaded());
    // The first view() call runs loadView and viewDidLoad; the second returns the same view
    // without loading again, so the journal holds exactly two entries.
    auto view = controller->view();
    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(*journal, (Journal { "a.loadView", "a.viewDidLoad" }));
    EXPECT_EQ(view->frame(), UIScreen::main().bounds());
    EXPECT_EQ(view->owningViewController(), controller);
    EXPECT_EQ(view->nextResponder(), controller);
}

TEST_F(UIViewControllerTest, RootOfAVisibleWindowGetsAppearanceCallbacksOnSwap)
{
    auto journal = std::make_shared<Journal>();
    auto window = UIWindow::create(UIScreen::main().bounds());
    auto first = JournalController::create("first", journal);
    auto second = JournalController::create("second", journal);

    window->setRootViewController(first); // hidden window: the view is installed, nothing appears
    EXPECT_EQ(*journal, (Journal { "first.loadView", "first.viewDidLoad" }));
    EXPECT_EQ(first->view()->superview(), window);

    journal->clear();
    window->makeKeyAndVisible();
    EXPECT_EQ(*journal, (Journal { "first.viewWillAppear", "first.viewDidAppear" }));
    EXPECT_EQ(first->appearanceState(), AppearanceState::Appeared);

    journal->clear();
    // Swapping a visible root interleaves the hooks: the old root will disappear, the new one
    // loads and will appear, then the old one finishes disappearing before the new one finishes
    // appearing.
    window->setRootViewController(second);
    EXPECT_EQ(*journal, (Journal { "first.viewWillDisappear", "second.loadView", "second.viewDidLoad", "second.viewWillAppear",
                            "first.viewDidDisappear", "second.viewDidAppear" }));
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIView>> { second->view() }));
    EXPECT_EQ(second->view()->frame(), window->bounds());

    journal->clear();
    window->setRootViewController(second); // the same root again changes nothing
    EXPECT_TRUE(journal->empty());
}

// Appearance hooks that skip the superclass's implementation.
class ForgetfulController : public UIViewController {
public:
    static std::shared_ptr<ForgetfulController> create() { return std::shared_ptr<ForgetfulController>(new ForgetfulController); }
    // Only viewWillAppear skips the superclass; viewDidAppear calls it, so exactly one console
    // line is expected.
    void viewWillAppear(Animated) override { }
    void viewDidAppear(Animated animated) override { UIViewController::viewDidAppear(animated); }
};

TEST_F(UIViewControllerTest, AnAppearanceHookThatSkipsTheSuperclassIsReported)
{
    auto window = UIWindow::create(UIScreen::main().bounds());
    window->setRootViewController(ForgetfulController::create());
    window->makeKeyAndVisible();
    EXPECT_EQ(m_console.systemLogLines(),
        std::vector<std::string> { "ForgetfulController.viewWillAppear(_:) did not call the superclass's implementation" });

    m_console.clear();
    auto journal = std::make_shared<Journal>();
    // Replacing the root makes ForgetfulController disappear and a JournalController appear; none
    // of those hooks adds a console line.
    window->setRootViewController(JournalController::create("calls", journal));
    EXPECT_TRUE(m_console.systemLogLines().empty());
}

TEST_F(UIViewControllerTest, AppearanceIsForwardedToChildrenInsideTheView)
{
    auto journal = std::make_shared<Journal>();
    auto parent = JournalController::create("parent", journal);
    auto inside = JournalController::create("inside", journal);
    auto detached = JournalController::create("detached", journal);
    parent->addChild(inside);
    // The child's view goes inside the parent's view before didMoveToParent, which is what makes
    // it receive forwarded appearance below.
    parent->view()->addSubview(inside->view());
    inside->didMoveToParent(parent);
    parent->addChild(detached); // its view is not in the parent's view
    // detached is a child whose view is loaded but never added to the parent's view, so the
    // journal below holds no detached entries.
    detached->loadViewIfNeeded();
    EXPECT_EQ(inside->parent(), parent);

    journal->clear();
    // The parent hears each hook first, then inside; both will hooks come before either did hook,
    // and the second begin adds nothing.
    parent->beginAppearanceTransition(Appearance::Appearing, Animated::No);
    parent->beginAppearanceTransition(Appearance::Appearing, Animated::No); // repeated: ignored
    parent->endAppearanceTransition();
    EXPECT_EQ(*journal, (Journal { "parent.viewWillAppear", "inside.viewWillAppear", "parent.viewDidAppear", "inside.viewDidAppear" }));

    detached->willMoveToParent(nullptr);
    detached->removeFromParent();
    EXPECT_EQ(detached->parent(), nullptr);
    EXPECT_EQ(parent->children(), (std::vector<std::shared_ptr<UIViewController>> { inside }));
}

TEST_F(UIViewControllerTest, PresentAndDismissAnimatedFinishOnTheRunLoop)
{
    auto journal = std::make_shared<Journal>();
    auto window = UIWindow::create(UIScreen::main().bounds());
    auto root = JournalController::create("root", journal);
    auto sheet = JournalController::create("sheet", journal);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    journal->clear();

    sheet->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
    bool presented = false;
    // An animated present changes state at once: the links are set, the sheet's view is in the
    // window and the will hooks have run, sheet before root.
    root->present(sheet, Animated::Yes, [&] { presented = true; });
    EXPECT_EQ(root->presentedViewController(), sheet);
    EXPECT_EQ(sheet->presentingViewController(), root);
    EXPECT_TRUE(sheet->isBeingPresented());
    EXPECT_EQ(sheet->view()->superview(), window);
    EXPECT_EQ(*journal, (Journal { "sheet.loadView", "sheet.viewDidLoad", "sheet.viewWillAppear", "root.viewWillDisappear" }));
    // The completion waits for the transition's duration: not yet at 0.29 seconds, done by 0.31,
    // when the sheet has appeared and the root has disappeared.
    advance(0.29);
    EXPECT_FALSE(presented);
    advance(0.02);
    EXPECT_TRUE(presented);
    EXPECT_EQ(sheet->appearanceState(), AppearanceState::Appeared);
    EXPECT_EQ(root->appearanceState(), AppearanceState::Disappeared);

    // A second presentation while one is up is refused, as the platform does.
    auto other = JournalController::create("other", journal);
    root->present(other, Animated::No);
    EXPECT_EQ(root->presentedViewController(), sheet);

    journal->clear();
    bool dismissed = false;
    sheet->dismiss(Animated::Yes, [&] { dismissed = true; }); // the presented one asks its presenter
    // Dismissal takes the same 0.3 seconds; afterwards both links and the sheet's view are gone,
    // and the hooks mirror presentation with the sheet first.
    advance(0.3);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    EXPECT_EQ(*journal, (Journal { "sheet.viewWillDisappear", "root.viewWillAppear", "sheet.viewDidDisappear", "root.viewDidAppear" }));
}

TEST_F(UIViewControllerTest, APageSheetLeavesThePresenterVisibleAndUnanimatedFinishesAtOnce)
{
    auto journal = std::make_shared<Journal>();
    auto window = UIWindow::create(UIScreen::main().bounds());
    auto root = JournalController::create("root", journal);
    auto child = JournalController::create("child", journal);
    auto sheet = JournalController::create("sheet", journal);
    window->setRootViewController(root);
    root->addChild(child);
    window->makeKeyAndVisible();
    journal->clear();

    bool done = false;
    child->present(sheet, Animated::No, [&] { done = true; }); // presented from the top ancestor
    // An unanimated present runs its completion before present returns.
    EXPECT_TRUE(done);
    EXPECT_EQ(sheet->presentingViewController(), root);
    // The root gets no disappear hooks, since a page sheet leaves the presenter on screen.
    EXPECT_EQ(*journal, (Journal { "sheet.loadView", "sheet.viewDidLoad", "sheet.viewWillAppear", "sheet.viewDidAppear" }));
    advance(0);
    // Once the run loop turns, the sheet's frame starts below y = 0 and the window's presentation
    // stack holds only the sheet.
    EXPECT_GT(sheet->view()->frame().origin.y, 0);
    EXPECT_EQ(window->presentationStack(), (std::vector<std::shared_ptr<UIViewController>> { sheet }));
}

TEST_F(UIViewControllerTest, PresentingFromAControllerOutsideAWindowIsIgnored)
{
    auto root = UIViewController::create();
    auto sheet = UIViewController::create();
    bool done = false;
    // root is in no window, so the present is dropped: no completion and no presented controller.
    // A nil controller instead stops the process with the message checked below.
    root->present(sheet, Animated::No, [&] { done = true; });
    EXPECT_FALSE(done);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_DEATH(root->present(nullptr, Animated::No), "present a nil modal view controller");
}

} // namespace

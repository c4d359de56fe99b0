// The desktop window's drawing costs, in-process on a real GTK window (run
// under xvfb-run or on a desktop), and its launch as the real binary:
//  - LaunchToFirstFrame: starting `quillscope` until its window has drawn a
//    frame ("frames" answers 1 or more). tools/compare-launch-with-epiphany.sh
//    sets this beside GNOME Web's launch to its first window.
//  - IdleFrames: frames drawn in 5 s by a window where nothing changes (goal 0).
//  - TapRedraw: pixels repainted after a tap on a button that changes a
//    label, against the button's and the label's area (goal: at most 1x).
//  - GridScrollFrame/<favourites>: one scrolled frame of a home-style grid
//    (layout, damage walk, repaint) at 100 and at 10,000 items (goal: the
//    10,000 frame at most 1.5x the 100 one).
#include "AppLaunches.h"

#include "Host/HostView.h"
#include "QuillTest.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "UIKit/UserInput.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using UIKit::CGRect;

// Either variable is enough here; the in-process benchmarks also need gtk_init_check to succeed,
// while the launch benchmark checks only this because the app opens its own display connection.
bool haveDisplay()
{
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// A window showing `root`, drawn by a HostView.
class Stage : private Desktop::HostView::Client {
public:
    // The main run loop is attached to the GLib main context before any GTK widget exists, and
    // settle(1.0) lets the window appear and draw its first frames before anything is measured.
    // The 390 by 844 default size matches makeWindow's frame.
    explicit Stage(std::shared_ptr<UIKit::UIWindow> window)
        : m_window(std::move(window))
    {
        Foundation::RunLoop::main().attachToGLibMainContext();
        m_view = std::make_unique<Desktop::HostView>(static_cast<Desktop::HostView::Client&>(*this));
        m_gtkWindow = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(m_gtkWindow), 390, 844);
        gtk_window_set_child(GTK_WINDOW(m_gtkWindow), m_view->widget());
        gtk_window_present(GTK_WINDOW(m_gtkWindow));
        settle(1.0);
    }
    // The GTK window, which holds the host view's widget as its child, is destroyed while m_view
    // still exists; only then is the HostView released.
    ~Stage()
    {
        gtk_window_destroy(GTK_WINDOW(m_gtkWindow));
        m_view.reset();
    }

    Desktop::HostView& view() { return *m_view; }

    // Turns the loop, with the host's per-turn update, for a while.
    void settle(double seconds)
    {
        // The deadline in the predicate normally ends the loop; runUntil's own limit of seconds +
        // 5 only stops a loop that has stalled. Each turn calls update() so the host takes up
        // changes to the window.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        Foundation::RunLoop::main().runUntil([&] { m_view->update(); return std::chrono::steady_clock::now() >= until; },
            Foundation::Seconds(seconds + 5));
    }
    // Answers true once the paint counter passes `paints`, or false after 10 seconds without a new
    // paint.
    bool waitForPaint(std::uint64_t paints)
    {
        return Foundation::RunLoop::main().runUntil([&] { m_view->update(); return m_view->statistics().paints > paints; }, Foundation::Seconds(10));
    }

private:
    // The HostView asks for the window it draws and reports its size; the UIWindow's frame follows
    // the widget's size with its origin at 0,0.
    std::shared_ptr<UIKit::UIWindow> hostedWindow() override { return m_window; }
    void hostViewDidResize(UIKit::CGSize size, int) override { m_window->setFrame(CGRect::make(0, 0, size.width, size.height)); }

    std::shared_ptr<UIKit::UIWindow> m_window;
    std::unique_ptr<Desktop::HostView> m_view;
    GtkWidget* m_gtkWindow { nullptr };
};

// White, key and visible, so the host has something to draw from the first frame.
std::shared_ptr<UIKit::UIWindow> makeWindow()
{
    auto window = UIKit::UIWindow::create(CGRect::make(0, 0, 390, 844));
    window->setBackgroundColor(UIKit::UIColor::white());
    window->makeKeyAndVisible();
    return window;
}

void BM_IdleFrames(benchmark::State& state)
{
    if (!haveDisplay() || !gtk_init_check()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto window = makeWindow();
    // Twelve static labels at y = 60, 110, … 610, so that a redraw would cost something if the
    // idle window drew one.
    for (int i = 0; i < 12; ++i) {
        auto label = UIKit::UILabel::create(CGRect::make(20, 60 + 50 * i, 350, 40));
        label->setText("Row " + std::to_string(i));
        window->addSubview(label);
    }
    Stage stage(window);
    for (auto _ : state) {
        // Frames are counted across the 5 s wait as a difference of the host's counter; a window
        // where nothing changes should add 0.
        auto before = stage.view().statistics().frames;
        stage.settle(5.0);
        state.counters["frames_in_5s"] = double(stage.view().statistics().frames - before);
    }
}
BENCHMARK(BM_IdleFrames)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A button that writes its tap count into a label.
class CountingButton : public UIKit::UIControl {
public:
    // The constructor is private, so a button always belongs to a shared_ptr and always has its
    // label set.
    static std::shared_ptr<CountingButton> create(CGRect frame, std::shared_ptr<UIKit::UILabel> label)
    {
        auto button = std::shared_ptr<CountingButton>(new CountingButton(frame));
        button->m_label = std::move(label);
        button->setBackgroundColor(UIKit::UIColor(0.9, 0.9, 1, 1));
        return button;
    }
    // The base tap runs first; the label's new text is then the only visible change, which is what
    // BM_TapRedraw measures.
    bool tap() override
    {
        bool tapped = UIControl::tap();
        m_label->setText("Taps: " + std::to_string(++m_taps));
        return tapped;
    }

private:
    explicit CountingButton(CGRect frame) : UIControl(frame) { }
    std::shared_ptr<UIKit::UILabel> m_label;
    int m_taps { 0 };
};

void BM_TapRedraw(benchmark::State& state)
{
    if (!haveDisplay() || !gtk_init_check()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto window = makeWindow();
    auto label = UIKit::UILabel::create(CGRect::make(20, 80, 200, 30));
    label->setText("Taps: 0");
    window->addSubview(label);
    const CGRect buttonFrame = CGRect::make(20, 400, 160, 44);
    window->addSubview(CountingButton::create(buttonFrame, label));
    for (int i = 0; i < 8; ++i) {
        auto other = UIKit::UILabel::create(CGRect::make(20, 500 + 36 * i, 350, 30));
        other->setText("Unchanged " + std::to_string(i));
        window->addSubview(other);
    }
    Stage stage(window);
    // Allowed area in device pixels: button 160 × 44 = 7,040 plus label 200 × 30 = 6,000, so
    // 13,040 points²; at scale 2 that is 52,160 pixels.
    double scale = gtk_widget_get_scale_factor(stage.view().widget());
    double allowed = (buttonFrame.size.width * buttonFrame.size.height + 200 * 30) * scale * scale;
    double painted = 0;
    for (auto _ : state) {
        // The count before the tap lets waitForPaint wait for a paint that comes after it.
        auto paints = stage.view().statistics().paints;
        UIKit::UserInput::tapAt(window, { buttonFrame.midX(), buttonFrame.midY() });
        if (!stage.waitForPaint(paints)) {
            state.SkipWithError("no frame after the tap");
            return;
        }
        // Only the last tap's painted pixels are reported. The short settle lets any remaining
        // update finish before the next tap.
        painted = double(stage.view().statistics().lastPaintedPixels);
        stage.settle(0.05);
    }
    state.counters["painted_px"] = painted;
    state.counters["button_and_label_px"] = allowed;
    state.counters["ratio"] = painted / allowed;
}
BENCHMARK(BM_TapRedraw)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Serves m_items cells under the "Favorite" identifier that BM_GridScrollFrame registers.
class Grid : public UIKit::UIViewController, public UIKit::UICollectionViewDataSource {
public:
    static std::shared_ptr<Grid> make(long items)
    {
        auto grid = std::shared_ptr<Grid>(new Grid);
        grid->m_items = items;
        return grid;
    }
    long numberOfItemsInSection(UIKit::UICollectionView&, long) override { return m_items; }
    std::shared_ptr<UIKit::UICollectionViewCell> cellForItemAt(UIKit::UICollectionView& collection, const UIKit::IndexPath& indexPath) override
    {
        auto cell = collection.dequeueReusableCell("Favorite", indexPath);
        // A freshly made cell has an empty content view and gets its label and background here; a
        // reused cell keeps them, so only its text changes below.
        if (cell->contentView()->subviews().empty()) {
            auto label = UIKit::UILabel::create(CGRect::make(0, 60, 80, 20));
            label->setTextAlignment(UIKit::NSTextAlignment::center);
            label->setFont(UIKit::UIFont::systemFont(12));
            cell->contentView()->addSubview(label);
            cell->contentView()->setBackgroundColor(UIKit::UIColor(0.93, 0.95, 1, 1));
        }
        // The label is the content view's first subview; the cast leaves the cell untouched if it
        // is not a UILabel.
        if (auto label = std::dynamic_pointer_cast<UIKit::UILabel>(cell->contentView()->subviews().front()))
            label->setText("Site " + std::to_string(indexPath.item()));
        return cell;
    }

private:
    Grid() = default;
    long m_items { 0 };
};

void BM_GridScrollFrame(benchmark::State& state)
{
    if (!haveDisplay() || !gtk_init_check()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto window = makeWindow();
    auto layout = UIKit::UICollectionViewFlowLayout::create();
    layout->setItemSize({ 80, 84 });
    layout->setSectionInset({ 10, 10, 10, 10 });
    auto collection = UIKit::UICollectionView::create(CGRect::make(0, 100, 390, 744), layout);
    collection->registerClass<UIKit::UICollectionViewCell>("Favorite");
    // state.range(0) is the item count, 100 or 10,000.
    auto grid = Grid::make(state.range(0));
    collection->setDataSource(grid);
    window->addSubview(collection);
    Stage stage(window);
    double y = 0;
    for (auto _ : state) {
        // One frame of a scroll: move, lay out, find what changed, repaint it.
        y = y > 2000 ? 0 : y + 7;
        collection->setContentOffset({ 0, y });
        window->layoutIfNeeded();
        // The host's update and paint are called directly, so each timed frame covers layout, the
        // damage walk and the repaint without waiting on the run loop.
        stage.view().update();
        stage.view().paintPending();
    }
}
BENCHMARK(BM_GridScrollFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Asks "frames" until the window has drawn one.
bool drewAFrame(QuillTesting::AppProcess& app)
{
    // While the app answers with zero frames or no integer, the request is sent again; a request
    // that gets no answer within its limit of 30 ends the wait with false, which timeLaunches
    // reports as a failure.
    for (;;) {
        auto answer = app.request(R"({"cmd":"frames"})", 30);
        if (!answer)
            return false;
        if (auto frames = (*answer)["frames"].asInteger(); frames && *frames > 0)
            return true;
    }
}

void BM_LaunchToFirstFrame(benchmark::State& state)
{
    // gtk_init_check is not needed here, since the window belongs to the launched process.
    if (!haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Benchmarks::timeLaunches(state, {}, drewAFrame, "the window drew no frame");
}
// Nine repetitions of a single launch each, reported only as aggregates, since one launch varies a
// lot from run to run.
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();

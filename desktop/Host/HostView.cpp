/*
 * Paints a UIWindow into a custom GtkWidget and embeds WebKit's widgets as its children, laid over
 * their web views. The GObject subclass only forwards size_allocate, snapshot and dispose to the
 * C++ HostView through its `owner` pointer. `update` collects the tree's damage into the pixel
 * region `m_pending`, queues a draw, places the web-view widgets and decides which of them may
 * take input; `snapshot` paints the pending region into the backing store and draws the store,
 * running transitions, the page widgets and, over pages that views lie above, a texture of those
 * views. `sizeAllocate` reports size and scale changes to the client and allocates each page
 * widget at its pixel-aligned frame. Widgets lent elsewhere are tracked as borrowed and left out
 * of placement.
 */
#include "Host/HostView.h"

#include "UIKit/UIColor.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIViewRendering.h"
#include "UIKit/UIWindow.h"
#include "WebKit/WKWebView.h"
#include "WebKitGTK/WebKitGTKEngine.h"

#include <algorithm>
#include <cmath>

// The GObject side: a plain GtkWidget whose virtual functions go to the C++ HostView.
struct QuillscopeHostView {
    // The GTK parent instance comes first, so a pointer to this struct also works as a GtkWidget
    // pointer.
    GtkWidget parent;
    // Null until HostView attaches itself and again after dispose or destruction; each forwarded
    // virtual function checks it.
    Desktop::HostView* owner;
};
struct QuillscopeHostViewClass {
    GtkWidgetClass parent;
};

G_DEFINE_TYPE(QuillscopeHostView, quillscope_host_view, GTK_TYPE_WIDGET)

namespace {

Desktop::HostView* ownerOf(GtkWidget* widget)
{
    return reinterpret_cast<QuillscopeHostView*>(widget)->owner;
}

} // namespace

static void quillscope_host_view_init(QuillscopeHostView* self)
{
    self->owner = nullptr;
}

static void quillscope_host_view_class_init(QuillscopeHostViewClass* klass)
{
    auto* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->size_allocate = [](GtkWidget* widget, int width, int height, int) {
        if (auto* owner = ownerOf(widget))
            owner->sizeAllocate(width, height);
    };
    widgetClass->snapshot = [](GtkWidget* widget, GtkSnapshot* snapshot) {
        if (auto* owner = ownerOf(widget))
            owner->snapshot(snapshot);
    };
    // HostView's dispose clears `owner`, so if GObject runs dispose again only the parent class's
    // dispose does anything.
    G_OBJECT_CLASS(klass)->dispose = [](GObject* object) {
        if (auto* owner = ownerOf(GTK_WIDGET(object)))
            owner->dispose();
        G_OBJECT_CLASS(quillscope_host_view_parent_class)->dispose(object);
    };
    gtk_widget_class_set_css_name(widgetClass, "quillscope-host-view");
}

namespace Desktop {

namespace {

// Grows the rectangle outward to whole pixels: x from 1.5 with a width of 2 (ending at 3.5)
// becomes x 1 with a width of 3.
cairo_rectangle_int_t pixelAligned(const UIKit::CGRect& rect)
{
    int x0 = int(std::floor(rect.minX())), y0 = int(std::floor(rect.minY()));
    int x1 = int(std::ceil(rect.maxX())), y1 = int(std::ceil(rect.maxY()));
    return { x0, y0, x1 - x0, y1 - y0 };
}

// A view counts as shown only if neither it nor any ancestor is hidden or fully transparent.
bool isShown(const UIKit::UIView& view)
{
    for (const UIKit::UIView* current = &view; current; current = current->superview().get()) {
        if (current->isHidden() || current->alpha() <= 0)
            return false;
    }
    return true;
}

// Strict comparisons: rectangles that only share an edge do not overlap.
bool overlaps(const UIKit::CGRect& a, const UIKit::CGRect& b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// The place, among the window's subviews, of the one that holds `view`.
std::optional<std::size_t> topLevelIndex(const UIKit::UIWindow& window, const UIKit::UIView& view)
{
    // Climbs from the view until the parent is the window, then finds the climbed child among the
    // window's subviews; a view outside the window gives nullopt.
    const UIKit::UIView* child = &view;
    for (auto parent = view.superview(); parent; child = parent.get(), parent = parent->superview()) {
        if (parent.get() != &window)
            continue;
        const auto& subviews = window.subviews();
        for (std::size_t i = 0; i < subviews.size(); ++i) {
            if (subviews[i].get() == child)
                return i;
        }
    }
    return std::nullopt;
}

// Whether views of the window above `view` (presented screens, alerts and
// their dimming, which the window holds after the screen they cover) show
// over `frame`; the place of the view's own top-level view then.
std::optional<std::size_t> coveredAbove(const UIKit::UIWindow& window, const UIKit::UIView& view, const UIKit::CGRect& frame)
{
    auto index = topLevelIndex(window, view);
    if (!index)
        return std::nullopt;
    const auto& subviews = window.subviews();
    for (std::size_t i = *index + 1; i < subviews.size(); ++i) {
        // Later subviews lie above earlier ones, so any visible later subview overlapping the
        // frame covers the page. The returned index is the page's own top-level view, from which
        // `drawCover` paints everything above.
        if (!subviews[i]->isHidden() && subviews[i]->alpha() > 0 && overlaps(subviews[i]->frame(), frame))
            return index;
    }
    return std::nullopt;
}

void collectWebViews(const std::shared_ptr<UIKit::UIView>& view, std::vector<std::shared_ptr<WebKit::WKWebView>>& into)
{
    // A hidden or transparent view hides its whole subtree, so web views inside it are not
    // collected.
    if (view->isHidden() || view->alpha() <= 0)
        return;
    if (auto webView = std::dynamic_pointer_cast<WebKit::WKWebView>(view))
        into.push_back(webView);
    for (const auto& subview : view->subviews())
        collectWebViews(subview, into);
}

} // namespace

HostView::HostView(Client& client)
    : m_client(client)
    , m_pending(cairo_region_create())
{
    m_widget = GTK_WIDGET(g_object_new(quillscope_host_view_get_type(), nullptr));
    // The back pointer lets the class's virtual functions reach this object from then on.
    reinterpret_cast<QuillscopeHostView*>(m_widget)->owner = this;
    gtk_widget_set_focusable(m_widget, TRUE);
    gtk_widget_set_hexpand(m_widget, TRUE);
    gtk_widget_set_vexpand(m_widget, TRUE);
    // Hidden overflow clips the page widgets to this widget's area.
    gtk_widget_set_overflow(m_widget, GTK_OVERFLOW_HIDDEN);
    m_animator = std::make_unique<TransitionAnimator>(m_widget);
}

HostView::~HostView()
{
    // The weak references are dropped so a page widget finalized later does not call into this
    // object once it is freed.
    for (GtkWidget* widget : m_borrowed)
        g_object_weak_unref(G_OBJECT(widget), &HostView::borrowedWidgetFinalized, this);
    m_animator.reset();
    // After `dispose`, `m_widget` is already null and the widget no longer points here.
    if (m_widget)
        reinterpret_cast<QuillscopeHostView*>(m_widget)->owner = nullptr;
    cairo_region_destroy(m_pending);
}

void HostView::dispose()
{
    // The children (the page widgets) are unparented here, as a GTK 4 widget must do for its own
    // children in dispose.
    while (GtkWidget* child = gtk_widget_get_first_child(m_widget))
        gtk_widget_unparent(child);
    m_placements.clear();
    m_animator.reset();
    reinterpret_cast<QuillscopeHostView*>(m_widget)->owner = nullptr;
    // A null widget makes `update` return at once.
    m_widget = nullptr;
}

void HostView::addDamage(const UIKit::CGRect& rect)
{
    auto pixels = pixelAligned(rect);
    // Rectangles that round to nothing are dropped.
    if (pixels.width > 0 && pixels.height > 0)
        cairo_region_union_rectangle(m_pending, &pixels);
}

void HostView::update()
{
    // Nothing happens before the first allocation gives the widget a size.
    if (!m_widget || m_width <= 0)
        return;
    auto window = m_client.hostedWindow();
    if (!window)
        return;
    // `noticeTransitions` sees each damaged view before anything is painted, so the store still
    // holds the old picture.
    auto damage = m_damage.collect(*window, [this](UIKit::UIView& view, const UIKit::CGRect& area) { noticeTransitions(view, area); });
    for (const auto& rect : damage)
        addDamage(rect);
    cairo_rectangle_int_t full { 0, 0, m_width, m_height };
    // Damage is clipped to the widget: a rectangle past the right edge is cut there, and damage
    // wholly outside queues no draw.
    cairo_region_intersect_rectangle(m_pending, &full);
    if (!cairo_region_is_empty(m_pending))
        gtk_widget_queue_draw(m_widget);
    // Whether the tree changed decides whether covers over pages are drawn again.
    placeWebViews(window, !damage.empty());
    routeInput();
}

void HostView::noticeTransitions(UIKit::UIView& view, const UIKit::CGRect& area)
{
    // Called during the damage walk, before the changes are painted: the
    // backing store still holds the picture from before them.
    if (!m_animator || area.isEmpty())
        return;
    // The serial makes each transition start the animator once, however many damage walks it
    // spans.
    if (auto transition = view.runningTransition(); transition && transition->serial > m_lastTransitionSerial) {
        m_lastTransitionSerial = transition->serial;
        // Every transition kind but none is shown as a cross-dissolve from the old picture.
        if (UIKit::transitionKind(transition->options) != UIKit::UIViewAnimationOptions::transitionNone)
            m_animator->start(TransitionAnimator::Kind::crossDissolve, area, m_store.pictureOf(area), transition->duration.count());
    }
    auto navigation = std::dynamic_pointer_cast<UIKit::UINavigationController>(view.owningViewController());
    if (!navigation)
        return;
    // Navigation controllers that no longer exist are forgotten first.
    std::erase_if(m_navigation, [](const NavigationState& state) { return state.navigation.expired(); });
    auto top = navigation->topViewController();
    auto depth = navigation->viewControllers().size();
    auto seen = std::find_if(m_navigation.begin(), m_navigation.end(),
        [&](const NavigationState& state) { return state.navigation.lock() == navigation; });
    // The first sight of a navigation controller only records its top and depth; nothing animates.
    if (seen == m_navigation.end()) {
        m_navigation.push_back({ navigation, top, depth });
        return;
    }
    // A top that has gone since counts as changed, whoever now lives where it was.
    bool changed = seen->top.lock() != top || seen->depth != depth;
    if (changed && navigation->isTransitioning()) {
        // A shallower stack is a pop: depth 3 becoming 2 slides back; a new top at the same or a
        // greater depth counts as a push.
        auto kind = depth < seen->depth ? TransitionAnimator::Kind::pop : TransitionAnimator::Kind::push;
        m_animator->start(kind, area, m_store.pictureOf(area), UIKit::UINavigationController::transitionDuration.count());
    }
    // State is updated even without an animation, so the next walk compares against what shows
    // now.
    seen->top = top;
    seen->depth = depth;
}

void HostView::setWidgetBorrowed(GtkWidget* widget, bool borrowed)
{
    auto found = std::find(m_borrowed.begin(), m_borrowed.end(), widget);
    if (borrowed && found == m_borrowed.end()) {
        m_borrowed.push_back(widget);
        // A widget destroyed while it is away (its web view went meanwhile)
        // leaves the list: its address may be a later web view's widget's.
        g_object_weak_ref(G_OBJECT(widget), &HostView::borrowedWidgetFinalized, this);
        // A borrowed widget leaves this widget and its placement; `placeWebViews` then skips it
        // until it is given back.
        if (gtk_widget_get_parent(widget) == m_widget)
            gtk_widget_unparent(widget);
        m_placements.erase(widget);
    } else if (!borrowed && found != m_borrowed.end()) {
        g_object_weak_unref(G_OBJECT(widget), &HostView::borrowedWidgetFinalized, this);
        m_borrowed.erase(found);
    }
    if (m_widget)
        gtk_widget_queue_allocate(m_widget);
}

void HostView::borrowedWidgetFinalized(gpointer self, GObject* widget)
{
    // Runs when a borrowed widget is finalized; it only removes the widget's address from the
    // list.
    std::erase(static_cast<HostView*>(self)->m_borrowed, reinterpret_cast<GtkWidget*>(widget));
}

bool HostView::isBorrowed(GtkWidget* widget) const
{
    return std::find(m_borrowed.begin(), m_borrowed.end(), widget) != m_borrowed.end();
}

void HostView::placeWebViews(const std::shared_ptr<UIKit::UIWindow>& window, bool treeChanged)
{
    std::vector<std::shared_ptr<WebKit::WKWebView>> webViews;
    collectWebViews(window, webViews);
    bool changed = false;

    std::map<GtkWidget*, Placement> placements;
    for (const auto& webView : webViews) {
        // Each web view's page widget is looked up through the engine.
        GtkWidget* child = WebKitGTKEngine::widget(webView->enginePage());
        if (isBorrowed(child))
            continue;
        if (gtk_widget_get_parent(child) != m_widget) {
            // A widget parented by another widget is not taken over; only a free one is adopted
            // here.
            if (gtk_widget_get_parent(child))
                continue; // shown elsewhere
            gtk_widget_set_parent(child, m_widget);
            changed = true;
        }
        Placement placement { webView, webView->convertRectTo(webView->bounds(), nullptr), isShown(*webView) };
        placement.coveredAbove = coveredAbove(*window, *webView, placement.frame);
        auto previous = m_placements.find(child);
        // A new page, or a moved, shown or hidden one, needs a new allocation.
        if (previous == m_placements.end() || previous->second.frame != placement.frame || previous->second.visible != placement.visible)
            changed = true;
        // Covered becoming uncovered, or the reverse, changes what is drawn over the page.
        if (previous != m_placements.end() && previous->second.coveredAbove != placement.coveredAbove)
            gtk_widget_queue_draw(m_widget);
        // What covers the page is drawn again whenever the tree changed.
        if (previous != m_placements.end() && !treeChanged && previous->second.frame == placement.frame
            && previous->second.coveredAbove == placement.coveredAbove)
            placement.cover = previous->second.cover;
        placements.emplace(child, std::move(placement));
    }
    // Web views that left the visible tree are hidden; those whose web view is gone are removed.
    for (GtkWidget* child = gtk_widget_get_first_child(m_widget); child;) {
        // The next sibling is taken first because unparenting removes the child from the list.
        GtkWidget* next = gtk_widget_get_next_sibling(child);
        if (!placements.contains(child)) {
            auto previous = m_placements.find(child);
            // A page whose web view still exists stays parented but hidden and loses its cover;
            // one whose web view is gone is unparented.
            bool alive = previous != m_placements.end() && !previous->second.webView.expired();
            if (!alive) {
                gtk_widget_unparent(child);
                changed = true;
            } else {
                auto hidden = previous->second;
                if (hidden.visible)
                    changed = true;
                hidden.visible = false;
                hidden.coveredAbove.reset();
                hidden.cover = {};
                placements.emplace(child, std::move(hidden));
            }
        }
        child = next;
    }
    // The new map replaces the old, so placements of pages that were skipped (borrowed, shown
    // elsewhere) are dropped.
    m_placements = std::move(placements);
    if (changed)
        gtk_widget_queue_allocate(m_widget);
}

void HostView::routeInput()
{
    // Areas that transitions are animating right now.
    auto moving = m_animator ? m_animator->movingAreas() : std::vector<UIKit::CGRect> {};
    GtkRoot* root = gtk_widget_get_root(m_widget);
    for (const auto& [child, placement] : m_placements) {
        bool inMotion = std::any_of(moving.begin(), moving.end(), [&](const UIKit::CGRect& area) { return overlaps(placement.frame, area); });
        bool covered = placement.coveredAbove.has_value();
        // A page in motion takes no clicks: they belong to the views
        // underneath, as the pictures show them. A covered page takes
        // nothing: a click or a key meant for an alert must never reach the
        // page, which could draw a look-alike of the alert's buttons where
        // they are.
        gtk_widget_set_can_target(child, !inMotion && !covered);
        // A covered page cannot even hold focus.
        gtk_widget_set_can_focus(child, !covered);
        if (!covered || !root)
            continue;
        // If focus is inside a covered page, it moves to this widget so keys reach HostInput
        // instead.
        GtkWidget* focus = gtk_root_get_focus(root);
        if (focus && (focus == child || gtk_widget_is_ancestor(focus, child)))
            gtk_widget_grab_focus(m_widget);
    }
}

GRefPtr<GdkTexture> HostView::drawCover(const UIKit::UIWindow& window, std::size_t coveredAbove, const UIKit::CGRect& frame) const
{
    auto area = pixelAligned(frame);
    // Scale falls back to 1 before the first allocation.
    int scale = std::max(m_scale, 1);
    // The bitmap is in device pixels: a 100 x 50 frame at scale 2 gives 200 x 100.
    auto context = CoreGraphics::CGContext::createBitmap(std::size_t(area.width * scale), std::size_t(area.height * scale), CoreGraphics::Opaque::No);
    if (!context)
        return {};
    context->scaleBy(scale, scale);
    auto bounds = window.bounds();
    // Moves the page's area to the bitmap's origin, allowing for the window's bounds origin.
    context->translateBy(-area.x - bounds.origin.x, -area.y - bounds.origin.y);
    const auto& subviews = window.subviews();
    // Only the subviews above the page's own top-level view are painted, each at its frame's
    // origin.
    for (std::size_t i = coveredAbove + 1; i < subviews.size(); ++i) {
        auto origin = subviews[i]->frame().origin;
        context->saveGState();
        context->translateBy(origin.x, origin.y);
        UIKit::renderInContext(*subviews[i], *context);
        context->restoreGState();
    }
    return textureOfPixels(cairo_get_target(context->cairo()), 0, 0, area.width * scale, area.height * scale);
}

void HostView::sizeAllocate(int width, int height)
{
    int scale = gtk_widget_get_scale_factor(m_widget);
    // Only a real change of size or scale is reported; the client hears it before the whole window
    // is marked damaged and updated.
    if (width != m_width || height != m_height || scale != m_scale) {
        m_width = width;
        m_height = height;
        m_scale = scale;
        m_client.hostViewDidResize(UIKit::CGSize { double(width), double(height) }, scale);
        m_damage.invalidateAll();
        update();
    }
    for (auto& [child, placement] : m_placements) {
        // Hidden pages stay parented but are not shown.
        gtk_widget_set_child_visible(child, placement.visible);
        if (!placement.visible)
            continue;
        auto frame = pixelAligned(placement.frame);
        int minimum = 0, natural = 0;
        // GTK expects a widget to be measured before it is allocated; the measured sizes are not
        // used.
        gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &minimum, &natural, nullptr, nullptr);
        GtkAllocation allocation { frame.x, frame.y, frame.width, frame.height };
        // The page gets exactly its pixel-aligned frame, whatever it measured.
        gtk_widget_size_allocate(child, &allocation, -1);
    }
}

void HostView::snapshot(GtkSnapshot* snapshot)
{
    // Every snapshot counts as a frame, painted or not.
    ++m_statistics.frames;
    // Pending damage is painted before the store is drawn, so each frame shows the current tree.
    paintPending();
    m_store.snapshot(snapshot);
    auto moving = m_animator->movingAreas();
    // Running transitions are drawn over the store from the pictures it keeps.
    m_animator->snapshot(snapshot, [this](const UIKit::CGRect& area) { return m_store.pictureOf(area); });
    auto window = m_client.hostedWindow();
    for (GtkWidget* child = gtk_widget_get_first_child(m_widget); child; child = gtk_widget_get_next_sibling(child)) {
        auto placement = m_placements.find(child);
        bool inMotion = placement != m_placements.end() && std::any_of(moving.begin(), moving.end(), [&](const UIKit::CGRect& area) {
            return overlaps(placement->second.frame, area);
        });
        // A page in motion is not drawn: the animation's pictures show what is there.
        if (inMotion)
            continue;
        gtk_widget_snapshot_child(m_widget, child, snapshot);
        if (placement == m_placements.end() || !placement->second.visible || !placement->second.coveredAbove || !window)
            continue;
        auto& state = placement->second;
        // The cover is drawn on the first frame that needs it and kept until `placeWebViews` drops
        // it.
        if (!state.cover)
            state.cover = drawCover(*window, *state.coveredAbove, state.frame);
        if (!state.cover)
            continue;
        auto area = pixelAligned(state.frame);
        graphene_rect_t bounds;
        graphene_rect_init(&bounds, float(area.x), float(area.y), float(area.width), float(area.height));
        // The views above the page are drawn over it, so the page's own content cannot show
        // through where they are.
        gtk_snapshot_append_texture(snapshot, state.cover.get(), &bounds);
    }
}

void HostView::paintPending()
{
    auto window = m_client.hostedWindow();
    // A store that was resized or rescaled is painted again in full.
    if (m_store.resize(m_width, m_height, std::max(m_scale, 1))) {
        cairo_rectangle_int_t full { 0, 0, m_width, m_height };
        cairo_region_union_rectangle(m_pending, &full);
    }
    if (window && !cairo_region_is_empty(m_pending)) {
        // The window is painted over white only inside the pending region; the result is the count
        // of pixels painted.
        auto painted = m_store.paint(m_pending, [&](CoreGraphics::CGContext& context) {
            // What shows where no view paints: the system background.
            auto background = UIKit::UIColor::white().cgColor();
            cairo_set_source_rgba(context.cairo(), background.red, background.green, background.blue, 1);
            cairo_paint(context.cairo());
            UIKit::renderInContext(*window, context);
        });
        ++m_statistics.paints;
        m_statistics.paintedPixels += std::uint64_t(painted);
        m_statistics.lastPaintedPixels = std::uint64_t(painted);
        // Statistics keep only the last paint's rectangles.
        m_statistics.lastDamage.clear();
        for (int i = 0, count = cairo_region_num_rectangles(m_pending); i < count; ++i) {
            cairo_rectangle_int_t rect;
            cairo_region_get_rectangle(m_pending, i, &rect);
            m_statistics.lastDamage.push_back(UIKit::CGRect::make(rect.x, rect.y, rect.width, rect.height));
        }
        // A fresh empty region replaces the painted one for the next damage.
        cairo_region_destroy(m_pending);
        m_pending = cairo_region_create();
    }
}

} // namespace Desktop

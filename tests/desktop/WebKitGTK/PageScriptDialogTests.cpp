// A page's own alert, confirm and prompt: drawn inside a phone-wide web view
// (long text wrapped), answered with the values a browser gives.
#include "WebKitGTKTestSupport.h"

#include "PrivateXServer.h"

#include <gtk/gtk.h>

#include <functional>

using QuillTesting::WebKitGTKTest;
using Foundation::Value;

namespace {

// Depth-first pre-order search: the root is tested before its children, the first match in child
// order wins, and null comes back when nothing below root matches.
GtkWidget* findWidget(GtkWidget* root, const std::function<bool(GtkWidget*)>& matches)
{
    if (matches(root))
        return root;
    // Children are visited through first-child and next-sibling links, which is how the test finds
    // the dialog's popover under the web view widget.
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = findWidget(child, matches))
            return found;
    }
    return nullptr;
}

GtkWidget* buttonTitled(GtkWidget* root, const std::string& title)
{
    return findWidget(root, [&](GtkWidget* widget) {
        // An icon-only button has no label, so gtk_button_get_label gives null; checking that
        // first keeps a null pointer out of the string comparison.
        return GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) && title == gtk_button_get_label(GTK_BUTTON(widget));
    });
}

// A rectangle in the coordinates of the top-level window's surface.
struct SurfaceRect {
    double left, top, right, bottom;
};

// Takes the widget's bounds in its native's coordinates, adds the surface transform, and for a
// popup also the popup's position, so a popover's widgets compare with the main window's. Example:
// a button at (10, 20) in a popover placed at (30, 100) with no transform gives left 40 and top
// 120.
SurfaceRect inToplevelSurface(GtkWidget* widget)
{
    GtkNative* native = gtk_widget_get_native(widget);
    graphene_rect_t bounds;
    EXPECT_TRUE(gtk_widget_compute_bounds(widget, GTK_WIDGET(native), &bounds));
    double x = 0, y = 0;
    gtk_native_get_surface_transform(native, &x, &y);
    x += bounds.origin.x;
    y += bounds.origin.y;
    // Only a popup surface is offset from its parent; widgets of the top-level window need no
    // further shift.
    if (GDK_IS_POPUP(gtk_native_get_surface(native))) {
        x += gdk_popup_get_position_x(GDK_POPUP(gtk_native_get_surface(native)));
        y += gdk_popup_get_position_y(GDK_POPUP(gtk_native_get_surface(native)));
    }
    return { x, y, x + bounds.size.width, y + bounds.size.height };
}

// escape answers by closing the popover without pressing either button.
enum class Answer { ok, cancel, escape };

struct DialogCase {
    const char* name;
    std::string call;    // the page's call, whose value it keeps as JSON
    // Text put into the prompt's entry before answering; when empty, the entry keeps the proposed
    // value.
    std::optional<std::string> typed;
    Answer answer;
    std::string result;  // the call's value, as JSON
};

class PageScriptDialog : public WebKitGTKTest, public ::testing::WithParamInterface<DialogCase> {
protected:
    // The dialog takes the pointer and the keyboard while it is open, as a
    // popover does: on a display of its own, so that no other test's window
    // holds them (GTK keeps the display of its first test for the process).
    void SetUp() override
    {
        // Static, so the private X server starts at most once per process and outlives every test.
        // It starts only while GTK is not yet initialized, because GTK keeps the display it opened
        // first.
        static std::optional<QuillTesting::PrivateXServer> display;
        if (!gtk_is_initialized() && !display)
            display.emplace();
        WebKitGTKTest::SetUp();
    }

    void TearDown() override
    {
        // This window is not in the base class's window list, so it is destroyed here, before the
        // base tear-down.
        if (m_window)
            gtk_window_destroy(GTK_WINDOW(m_window));
        WebKitGTKTest::TearDown();
    }

    // A web view as wide as the narrowest window.
    std::shared_ptr<WebKit::WKWebView> narrowWebView()
    {
        auto webView = WebKit::WKWebView::create();
        m_window = gtk_window_new();
        // The test then waits until the web view is exactly 360 wide before opening a dialog.
        gtk_window_set_default_size(GTK_WINDOW(m_window), 360, 640);
        gtk_window_set_child(GTK_WINDOW(m_window), Desktop::WebKitGTKEngine::widget(webView->enginePage()));
        gtk_window_present(GTK_WINDOW(m_window));
        return webView;
    }

    GtkWidget* m_window { nullptr };
};

// The address has no spaces, so it cannot wrap at a space; the dialog must still stay inside the
// 360-wide view.
const std::string longMessage = "This page would like to tell you something rather long, which goes on and on over many lines "
                                "so that it has to be wrapped: https://accounts.example.com/a/very/long/address/without/any/spaces/in/it "
                                "and once more, with feeling.";

TEST_P(PageScriptDialog, FitsTheWebViewAndAnswersThePage)
{
    const auto& c = GetParam();
    servePage(site, "/", "<p>dialogs</p>");
    auto webView = narrowWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    GtkWidget* view = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_width(view) == 360; }));

    // The call runs from a timer, so this evaluation returns 0 at once instead of waiting on the
    // open dialog. window.result is reset first, so a value left from earlier cannot satisfy the
    // later wait.
    evaluate(*webView, "window.result = undefined; setTimeout(function () { window.result = JSON.stringify(" + c.call + "); }, 0); 0");
    GtkWidget* popover = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // Only a mapped popover counts, so one that exists but is not shown is not taken for the
        // dialog.
        popover = findWidget(view, [](GtkWidget* widget) { return GTK_IS_POPOVER(widget) && gtk_widget_get_mapped(widget); });
        return popover != nullptr;
    })) << "no dialog of the app's over the web view";
    // Waits until the popover has a size; measuring before layout would give empty bounds.
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_width(popover) > 0; }));

    // Inside the web view, both edges and every button.
    SurfaceRect area = inToplevelSurface(view);
    GtkWidget* content = gtk_popover_get_child(GTK_POPOVER(popover));
    SurfaceRect dialog = inToplevelSurface(content);
    EXPECT_GE(dialog.left, area.left);
    EXPECT_LE(dialog.right, area.right);
    EXPECT_GE(dialog.top, area.top);
    EXPECT_LE(dialog.bottom, area.bottom);
    // A missing button is skipped here, since an alert may have no Cancel; the answering step
    // asserts that the button it needs is there.
    for (const char* title : { "OK", "Cancel" }) {
        if (GtkWidget* button = buttonTitled(content, title)) {
            SurfaceRect rect = inToplevelSurface(button);
            EXPECT_GE(rect.left, area.left) << title;
            EXPECT_LE(rect.right, area.right) << title;
        }
    }

    if (c.typed) {
        GtkWidget* entry = findWidget(content, [](GtkWidget* widget) { return GTK_IS_ENTRY(widget); });
        ASSERT_NE(entry, nullptr);
        gtk_editable_set_text(GTK_EDITABLE(entry), c.typed->c_str());
    }
    switch (c.answer) {
    case Answer::ok:
        ASSERT_NE(buttonTitled(content, "OK"), nullptr);
        g_signal_emit_by_name(buttonTitled(content, "OK"), "clicked");
        break;
    case Answer::cancel:
        ASSERT_NE(buttonTitled(content, "Cancel"), nullptr);
        g_signal_emit_by_name(buttonTitled(content, "Cancel"), "clicked");
        break;
    case Answer::escape:
        // Popping the popover down stands for Escape; the table expects false from confirm and
        // null from prompt.
        gtk_popover_popdown(GTK_POPOVER(popover));
        break;
    }
    EXPECT_TRUE(runUntil([&] { return evaluate(*webView, "window.result") == Value(c.result); }));
    // Passes only once no popover is left anywhere under the view, so a dialog that was just
    // hidden does not count.
    EXPECT_TRUE(runUntil([&] { return !findWidget(view, [](GtkWidget* widget) { return GTK_IS_POPOVER(widget); }); }));
}

// Each instance is named after its case, so a failure shows, for example, ConfirmEscape.
INSTANTIATE_TEST_SUITE_P(Table, PageScriptDialog,
    ::testing::Values(
        DialogCase { "AlertOK", "alert('" + longMessage + "') === undefined", std::nullopt, Answer::ok, "true" },
        DialogCase { "ConfirmOK", "confirm('" + longMessage + "')", std::nullopt, Answer::ok, "true" },
        DialogCase { "ConfirmCancel", "confirm('Leave?')", std::nullopt, Answer::cancel, "false" },
        DialogCase { "ConfirmEscape", "confirm('Leave?')", std::nullopt, Answer::escape, "false" },
        DialogCase { "PromptTyped", "prompt('" + longMessage + "', 'proposed')", "what I typed", Answer::ok, "\"what I typed\"" },
        DialogCase { "PromptProposed", "prompt('Name?', 'proposed')", std::nullopt, Answer::ok, "\"proposed\"" },
        DialogCase { "PromptCancel", "prompt('Name?', 'proposed')", "typed", Answer::cancel, "null" },
        DialogCase { "PromptEscape", "prompt('Name?')", std::nullopt, Answer::escape, "null" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

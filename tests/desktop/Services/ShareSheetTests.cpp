// The share sheet's desktop dialog on a real display (Xvfb in CI).
#include "Services/ShareSheet.h"

#include "QuillTest.h"
#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include <gtk/gtk.h>

namespace {

GtkWidget* findNamed(GtkWidget* root, const char* name)
{
    if (g_strcmp0(gtk_widget_get_name(root), name) == 0)
        return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = findNamed(child, name))
            return found;
    return nullptr;
}

class ShareSheetTest : public QuillTesting::RealTimeQuillTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "the share dialog needs a display: run under xvfb-run";
        ASSERT_TRUE(gtk_init_check());
        Foundation::RunLoop::main().attachToGLibMainContext();
        Desktop::ShareSheet::install(nullptr);
        root = UIKit::UIViewController::create();
        window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    void TearDown() override { Desktop::ShareSheet::uninstall(); }

    std::shared_ptr<UIKit::UIViewController> root;
    std::shared_ptr<UIKit::UIWindow> window;
};

} // namespace

TEST_F(ShareSheetTest, CopyPutsTheItemsOnTheClipboardAndFinishesTheSheet)
{
    auto sheet = UIKit::UIActivityViewController::create({ Foundation::Value("https://example.com/a?b=1"), Foundation::Value("A page") });
    std::optional<std::string> activity;
    bool completed = false, finished = false;
    sheet->setCompletionWithItemsHandler([&](std::optional<std::string> type, bool done, const auto&, const auto&) {
        activity = type;
        completed = done;
        finished = true;
    });
    root->present(sheet, UIKit::Animated::No);
    ASSERT_TRUE(runUntil([] { return Desktop::ShareSheet::openDialog() != nullptr; }));
    GtkWidget* copy = findNamed(GTK_WIDGET(Desktop::ShareSheet::openDialog()), "quillscope-share-copy");
    ASSERT_TRUE(copy);
    g_signal_emit_by_name(copy, "clicked");
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_EQ(activity, std::string(Desktop::ShareSheet::copyActivity));
    EXPECT_TRUE(completed);
    EXPECT_FALSE(Desktop::ShareSheet::openDialog());

    std::string pasted;
    bool read = false;
    struct Read {
        std::string* text;
        bool* done;
    } target { &pasted, &read };
    gdk_clipboard_read_text_async(gdk_display_get_clipboard(gdk_display_get_default()), nullptr,
        +[](GObject* clipboard, GAsyncResult* result, gpointer data) {
            auto* read = static_cast<Read*>(data);
            char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(clipboard), result, nullptr);
            *read->text = text ? text : "";
            g_free(text);
            *read->done = true;
        },
        &target);
    ASSERT_TRUE(runUntil([&] { return read; }));
    EXPECT_EQ(pasted, "https://example.com/a?b=1\nA page");
}

TEST_F(ShareSheetTest, ClosingTheDialogCancelsAndMailFieldsAreEncoded)
{
    auto sheet = UIKit::UIActivityViewController::create({ Foundation::Value("x") });
    bool finished = false, completed = true;
    sheet->setCompletionWithItemsHandler([&](std::optional<std::string> type, bool done, const auto&, const auto&) {
        finished = !type.has_value();
        completed = done;
    });
    root->present(sheet, UIKit::Animated::No);
    ASSERT_TRUE(runUntil([] { return Desktop::ShareSheet::openDialog() != nullptr; }));
    gtk_window_close(Desktop::ShareSheet::openDialog());
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_FALSE(completed);

    // No item can add a recipient, a field or a second address.
    EXPECT_EQ(Desktop::ShareSheet::mailtoFor({ Foundation::Value("https://a.example/?to=x&cc=y#z"), Foundation::Value(1), Foundation::Value("Tom & Jerry") }),
        "mailto:?body=https%3A%2F%2Fa%2Eexample%2F%3Fto%3Dx%26cc%3Dy%23z%0ATom%20%26%20Jerry");
}

// The share sheet's desktop dialog on a real display (Xvfb in CI).
#include "Services/ShareSheet.h"

#include "MessageUI/MailComposerPort.h"
#include "QuillTest.h"
#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include <gtk/gtk.h>

namespace {

// Depth-first search that returns the first widget, in pre-order, whose name matches, or null when
// none does.
GtkWidget* findNamed(GtkWidget* root, const char* name)
{
    if (g_strcmp0(gtk_widget_get_name(root), name) == 0)
        return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = findNamed(child, name))
            return found;
    return nullptr;
}

// Installs a recording mail composer as the mail port, so what the share sheet sends can be read
// back and answered by the test, and presents each sheet from a plain root controller in a visible
// window.
class ShareSheetTest : public QuillTesting::RealTimeQuillTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "the share dialog needs a display: run under xvfb-run";
        ASSERT_TRUE(gtk_init_check());
        Foundation::RunLoop::main().attachToGLibMainContext();
        // The share dialog offers mail through this port; each test decides when and how it
        // answers.
        mail = MessageUI::RecordingMailComposer::create();
        MessageUI::MailComposerPort::install(mail);
        Desktop::ShareSheet::install(nullptr);
        root = UIKit::UIViewController::create();
        window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        Desktop::ShareSheet::uninstall();
        MessageUI::MailComposerPort::install(nullptr);
    }

    GtkWidget* button(const char* name)
    {
        // The dialog appears only after presentation runs, so this waits first; on timeout the
        // returned button is null and callers stop on their ASSERT.
        EXPECT_TRUE(runUntil([] { return Desktop::ShareSheet::openDialog() != nullptr; }));
        GtkWindow* dialog = Desktop::ShareSheet::openDialog();
        return dialog ? findNamed(GTK_WIDGET(dialog), name) : nullptr;
    }

    std::shared_ptr<MessageUI::RecordingMailComposer> mail;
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
    // Emitting clicked runs the button's handler just as a real click does.
    g_signal_emit_by_name(copy, "clicked");
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_EQ(activity, std::string(Desktop::ShareSheet::copyActivity));
    EXPECT_TRUE(completed);
    // The dialog has closed by the time the sheet finishes.
    EXPECT_FALSE(Desktop::ShareSheet::openDialog());

    std::string pasted;
    bool read = false;
    // The callback is a captureless lambda turned into a plain function pointer with +, so the
    // test's locals reach it through this struct; target outlives the read because runUntil waits
    // for it.
    struct Read {
        std::string* text;
        bool* done;
    } target { &pasted, &read };
    gdk_clipboard_read_text_async(gdk_display_get_clipboard(gdk_display_get_default()), nullptr,
        +[](GObject* clipboard, GAsyncResult* result, gpointer data) {
            auto* read = static_cast<Read*>(data);
            // Returns a newly allocated string or null when the clipboard holds no text, which the
            // next line treats as empty.
            char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(clipboard), result, nullptr);
            *read->text = text ? text : "";
            g_free(text);
            *read->done = true;
        },
        &target);
    ASSERT_TRUE(runUntil([&] { return read; }));
    // The string items are joined with a newline.
    EXPECT_EQ(pasted, "https://example.com/a?b=1\nA page");
}

TEST_F(ShareSheetTest, SendByEmailHandsTheItemsToTheMailPortAndFinishesWhenItAnswers)
{
    // The number item is left out of the mail body below, while the & and # in the others stay
    // raw, as encoding is left to the mail port.
    auto sheet = UIKit::UIActivityViewController::create({ Foundation::Value("https://a.example/?to=x&cc=y#z"), Foundation::Value(1), Foundation::Value("Tom & Jerry") });
    std::optional<std::string> activity;
    int finished = 0;
    bool completed = false;
    sheet->setCompletionWithItemsHandler([&](std::optional<std::string> type, bool done, const auto&, const auto&) {
        activity = type;
        completed = done;
        ++finished;
    });
    root->present(sheet, UIKit::Animated::No);
    GtkWidget* send = button("quillscope-share-mail");
    ASSERT_TRUE(send);
    EXPECT_TRUE(gtk_widget_get_sensitive(send));
    g_signal_emit_by_name(send, "clicked");

    // The dialog goes at once; the sheet waits for the mail program's answer.
    EXPECT_FALSE(Desktop::ShareSheet::openDialog());
    ASSERT_EQ(mail->messages().size(), 1u);
    // No recipients and an empty subject; only the body carries the items.
    EXPECT_EQ(mail->messages()[0], (MessageUI::MailMessage { {}, "", "https://a.example/?to=x&cc=y#z\nTom & Jerry" }));
    // Spins 0.2 seconds with a condition that never holds, giving any early completion time to
    // show up.
    runUntil([] { return false; }, 0.2);
    EXPECT_EQ(finished, 0);
    // Answers the pending compose; only now may the sheet finish.
    mail->finish(MessageUI::MFMailComposeResult::sent);
    ASSERT_TRUE(runUntil([&] { return finished == 1; }));
    EXPECT_EQ(activity, std::string(Desktop::ShareSheet::mailActivity));
    EXPECT_TRUE(completed);

    // A mail the desktop could not start finishes the sheet as not completed.
    root->present(UIKit::UIActivityViewController::create({ Foundation::Value("x") }), UIKit::Animated::No);
    // The second sheet is taken from the root, since the test needs it to install a handler.
    auto second = std::dynamic_pointer_cast<UIKit::UIActivityViewController>(root->presentedViewController());
    ASSERT_TRUE(second);
    bool secondCompleted = true, secondFinished = false;
    second->setCompletionWithItemsHandler([&](std::optional<std::string>, bool done, const auto&, const auto&) {
        secondCompleted = done;
        secondFinished = true;
    });
    g_signal_emit_by_name(button("quillscope-share-mail"), "clicked");
    // A failed answer with an error finishes the sheet with completed false.
    mail->finish(MessageUI::MFMailComposeResult::failed, Foundation::Error::make("MFMailComposeErrorDomain", 1, "no mail program"));
    ASSERT_TRUE(runUntil([&] { return secondFinished; }));
    EXPECT_FALSE(secondCompleted);
}

TEST_F(ShareSheetTest, ClosingTheDialogCancelsAndMailIsOfferedOnlyWhereItCanBeSent)
{
    // Set before presenting, so the dialog is built with the mail button disabled.
    mail->setCanSendMail(false);
    auto sheet = UIKit::UIActivityViewController::create({ Foundation::Value("x") });
    bool finished = false, completed = true;
    sheet->setCompletionWithItemsHandler([&](std::optional<std::string> type, bool done, const auto&, const auto&) {
        // Counted as finished only when no activity type is reported, the case of a closed dialog.
        finished = !type.has_value();
        completed = done;
    });
    root->present(sheet, UIKit::Animated::No);
    GtkWidget* send = button("quillscope-share-mail");
    ASSERT_TRUE(send);
    EXPECT_FALSE(gtk_widget_get_sensitive(send));
    gtk_window_close(Desktop::ShareSheet::openDialog());
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_FALSE(completed);
    // Closing the dialog sends nothing to the mail port.
    EXPECT_TRUE(mail->messages().empty());
}

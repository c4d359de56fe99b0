/*
 * Answers each UIActivityViewController share request with a modal "Share" dialog that has Copy,
 * Send by E-mail and Cancel buttons and a preview of the shared text. Each dialog owns a heap
 * Sheet (freed with the dialog) that holds the controller weakly. Buttons, the close request and
 * Escape all go to finish, cancel or mailItems, which answer the controller at most once and
 * destroy the dialog. s_dialog remembers the most recent dialog for openDialog; textOf builds the
 * text that is previewed, copied and mailed.
 */
#include "Services/ShareSheet.h"

#include "MessageUI/MailComposerPort.h"
#include "UIKit/UIActivityViewController.h"

#include <memory>

namespace Desktop::ShareSheet {

namespace {

GtkWindow* s_dialog = nullptr;

struct Sheet {
    std::weak_ptr<UIKit::UIActivityViewController> controller;
    GtkWindow* dialog { nullptr };
    bool finished { false };
};

// The sheet goes with its dialog: nothing may touch it after this.
void closeDialog(Sheet& sheet)
{
    // Marked done first. The dialog pointer is copied out because destroying the dialog frees the
    // sheet through the dialog's data.
    sheet.finished = true;
    GtkWindow* dialog = sheet.dialog;
    if (s_dialog == dialog)
        s_dialog = nullptr;
    gtk_window_destroy(dialog);
}

void finish(Sheet& sheet, std::optional<std::string> activity, bool completed)
{
    // A second answer, such as Escape after a button, is ignored.
    if (sheet.finished)
        return;
    // When the controller has died, nobody is answered, but the dialog still closes.
    if (auto controller = sheet.controller.lock())
        controller->finish(std::move(activity), completed);
    closeDialog(sheet);
}

GtkWidget* button(const char* label, Sheet* sheet, void (*action)(Sheet&))
{
    GtkWidget* widget = gtk_button_new_with_mnemonic(label);
    // The button keeps its action as object data, so one capture-free handler, turned into a
    // function pointer by unary +, serves every button; the sheet is the signal's data.
    g_object_set_data(G_OBJECT(widget), "quillscope-action", reinterpret_cast<gpointer>(action));
    g_signal_connect(widget, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer data) {
        auto action = reinterpret_cast<void (*)(Sheet&)>(g_object_get_data(G_OBJECT(button), "quillscope-action"));
        action(*static_cast<Sheet*>(data));
    }), sheet);
    return widget;
}

void copyItems(Sheet& sheet)
{
    auto controller = sheet.controller.lock();
    if (controller) {
        // The clipboard of the dialog's display is taken while the dialog still exists.
        GdkClipboard* clipboard = gdk_display_get_clipboard(gtk_widget_get_display(GTK_WIDGET(sheet.dialog)));
        gdk_clipboard_set_text(clipboard, textOf(controller->activityItems()).c_str());
    }
    // Copying counts as completed only when the controller was alive to give items.
    finish(sheet, copyActivity, controller != nullptr);
}

void mailItems(Sheet& sheet)
{
    // Guarded here because this path closes the dialog itself instead of going through finish.
    if (sheet.finished)
        return;
    // A weak copy is taken because closeDialog frees the sheet; the composer's callback captures
    // only this copy.
    std::weak_ptr<UIKit::UIActivityViewController> weakController = sheet.controller;
    auto controller = weakController.lock();
    if (!controller) {
        finish(sheet, mailActivity, false);
        return;
    }
    MessageUI::MailMessage message;
    message.body = textOf(controller->activityItems());
    // The mail program takes over; the sheet ends when the composer answers.
    closeDialog(sheet);
    // The controller hears the mail activity only when the composer answers, completed only for
    // `sent`, and not at all if it has died by then.
    MessageUI::MailComposerPort::current().compose(message, [weakController](MessageUI::MFMailComposeResult result, const auto&) {
        if (auto controller = weakController.lock())
            controller->finish(mailActivity, result == MessageUI::MFMailComposeResult::sent);
    });
}

void cancel(Sheet& sheet)
{
    finish(sheet, std::nullopt, false);
}

} // namespace

// Joins only the string items, one per line, skipping the rest; ["a", 3, "b"] gives "a\nb", and no
// strings give an empty text.
std::string textOf(const std::vector<Foundation::Value>& items)
{
    std::string text;
    for (const auto& item : items) {
        if (const std::string* line = item.asString()) {
            if (!text.empty())
                text += '\n';
            text += *line;
        }
    }
    return text;
}

void install(GtkWindow* appWindow)
{
    UIKit::UIActivityViewController::setShareHandler([appWindow](const std::shared_ptr<UIKit::UIActivityViewController>& controller) {
        // The sheet is owned by the dialog once its data is set below.
        auto* sheet = new Sheet { controller };
        GtkWindow* dialog = GTK_WINDOW(gtk_window_new());
        sheet->dialog = dialog;
        gtk_window_set_title(dialog, "Share");
        gtk_window_set_modal(dialog, TRUE);
        gtk_window_set_resizable(dialog, FALSE);
        if (appWindow)
            gtk_window_set_transient_for(dialog, appWindow);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
        gtk_widget_set_margin_top(box, 16);
        gtk_widget_set_margin_bottom(box, 16);
        gtk_widget_set_margin_start(box, 16);
        gtk_widget_set_margin_end(box, 16);
        // The preview is ellipsized after about 40 characters.
        GtkWidget* preview = gtk_label_new(textOf(controller->activityItems()).c_str());
        gtk_label_set_ellipsize(GTK_LABEL(preview), PANGO_ELLIPSIZE_END);
        gtk_label_set_max_width_chars(GTK_LABEL(preview), 40);
        gtk_box_append(GTK_BOX(box), preview);
        GtkWidget* copy = button("_Copy", sheet, copyItems);
        GtkWidget* mail = button("Send by _E-mail", sheet, mailItems);
        gtk_widget_set_name(copy, "quillscope-share-copy");
        gtk_widget_set_name(mail, "quillscope-share-mail");
        // As on the phone: no mail activity where no mail can be sent.
        gtk_widget_set_sensitive(mail, MessageUI::MailComposerPort::current().canSendMail());
        gtk_box_append(GTK_BOX(box), copy);
        gtk_box_append(GTK_BOX(box), mail);
        gtk_box_append(GTK_BOX(box), button("Cancel", sheet, cancel));
        gtk_window_set_child(dialog, box);
        // Closing the dialog is cancelling; the sheet goes with the dialog.
        g_signal_connect(dialog, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
            // Returning TRUE stops GTK's default close; cancel destroys the window itself.
            cancel(*static_cast<Sheet*>(data));
            return TRUE;
        }), sheet);
        // Escape closes it, as it closes any dialog of the desktop.
        GtkEventController* keys = gtk_event_controller_key_new();
        // Keys other than Escape return FALSE and go on to the dialog.
        g_signal_connect(keys, "key-pressed", G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType, gpointer data) -> gboolean {
            if (keyval != GDK_KEY_Escape)
                return FALSE;
            cancel(*static_cast<Sheet*>(data));
            return TRUE;
        }), sheet);
        gtk_widget_add_controller(GTK_WIDGET(dialog), keys);
        // The sheet is deleted when the dialog's data is released, which ties its life to the
        // dialog.
        g_object_set_data_full(G_OBJECT(dialog), "quillscope-sheet", sheet, [](gpointer data) { delete static_cast<Sheet*>(data); });
        // closeDialog clears this only when it closes this same dialog.
        s_dialog = dialog;
        gtk_window_present(dialog);
    });
}

void uninstall()
{
    UIKit::UIActivityViewController::setShareHandler(nullptr);
}

GtkWindow* openDialog()
{
    return s_dialog;
}

} // namespace Desktop::ShareSheet

/*
 * Answers each UIImagePickerController presentation with a native file chooser, filtered to JPEG
 * and PNG and modal over the app window. The dialog's response signal carries a heap Choice
 * holding the picker weakly. answered takes that Choice back, destroys the dialog, and then either
 * hands the file's bytes to the picker or cancels it. s_open remembers the most recently shown
 * chooser for openChooser.
 */
#include "Services/ImagePickerFileChooser.h"

#include "UIKit/UIImagePickerController.h"

#include <memory>

namespace Desktop::ImagePickerFileChooser {

namespace {

struct Choice {
    std::weak_ptr<UIKit::UIImagePickerController> picker;
};

// The most recently shown chooser; it is cleared only when that same dialog answers.
GtkNativeDialog* s_open = nullptr;

void answered(GtkNativeDialog* dialog, int response, gpointer data)
{
    // Takes ownership of the Choice allocated when the signal was connected, so it is freed on
    // every return path.
    std::unique_ptr<Choice> choice(static_cast<Choice*>(data));
    auto picker = choice->picker.lock();
    // A file is asked for only on accept; any other response counts as no file.
    GFile* file = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr;
    if (s_open == dialog)
        s_open = nullptr;
    gtk_native_dialog_destroy(dialog);
    // Drops the reference from gtk_file_chooser_native_new.
    g_object_unref(dialog);
    // When the picker has died, the file is released and nobody is answered.
    if (!picker) {
        g_clear_object(&file);
        return;
    }
    if (!file) {
        picker->hostDidCancel();
        return;
    }
    char* contents = nullptr;
    gsize length = 0;
    // Reads the whole file synchronously on the main thread; a read failure cancels the picker
    // like a cancelled chooser.
    bool read = g_file_load_contents(file, nullptr, &contents, &length, nullptr, nullptr);
    g_object_unref(file);
    if (!read) {
        picker->hostDidCancel();
        return;
    }
    // Copies the bytes out before freeing GIO's buffer.
    Foundation::Data bytes(reinterpret_cast<const std::uint8_t*>(contents), reinterpret_cast<const std::uint8_t*>(contents) + length);
    g_free(contents);
    picker->hostDidPickFile(bytes);
}

} // namespace

void install(GtkWindow* appWindow)
{
    UIKit::UIImagePickerController::setPresentationHook([appWindow](const std::shared_ptr<UIKit::UIImagePickerController>& picker) {
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new("Choose a Photo", appWindow, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
        GtkFileFilter* images = gtk_file_filter_new();
        gtk_file_filter_set_name(images, "Images");
        gtk_file_filter_add_mime_type(images, "image/jpeg");
        gtk_file_filter_add_mime_type(images, "image/png");
        gtk_file_filter_add_suffix(images, "jpg");
        gtk_file_filter_add_suffix(images, "jpeg");
        gtk_file_filter_add_suffix(images, "png");
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), images);
        // The chooser keeps the filter; the local reference is dropped.
        g_object_unref(images);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        // The Choice is freed in answered, so it lives only as long as the chooser waits for a
        // response.
        g_signal_connect(chooser, "response", G_CALLBACK(answered), new Choice { picker });
        s_open = GTK_NATIVE_DIALOG(chooser);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    });
}

void uninstall()
{
    UIKit::UIImagePickerController::setPresentationHook(nullptr);
}

GtkNativeDialog* openChooser()
{
    return s_open;
}

} // namespace Desktop::ImagePickerFileChooser

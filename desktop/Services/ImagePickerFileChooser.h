// ImagePickerFileChooser: the desktop's answer to UIImagePickerController.
// When a picker appears, a file chooser opens over the app window, filtered
// to images (JPEG and PNG, the formats the picker decodes). A chosen file's
// bytes go to the picker (hostDidPickFile: a file that is no image, or a
// damaged one, gives the app an answer without a photo, as before); cancelling
// or closing the chooser, or a file that cannot be read, cancels the picker
// (hostDidCancel). Main thread only.
#pragma once

#include <gtk/gtk.h>

namespace Desktop::ImagePickerFileChooser {

// Installs the picker's presentation hook; the chooser is transient for
// `appWindow` (may be null).
void install(GtkWindow* appWindow);
void uninstall();

// The chooser open now, if any (tests answer it as a user would).
GtkNativeDialog* openChooser();

} // namespace Desktop::ImagePickerFileChooser

// ShareSheet: the desktop's answer to UIActivityViewController. When a share
// sheet appears, a small dialog over the app window offers what a desktop
// can do with the items: copy them to the clipboard, or send them by e-mail
// (a new message in the desktop's mail program, the items as its text, every
// field percent-encoded). The sheet then finishes with that activity
// ("com.apple.UIKit.activity.CopyToPasteboard" or
// "com.apple.UIKit.activity.Mail"), or as cancelled when the dialog is
// closed. Items are texts (an address is its absolute string); other values
// are left out. Main thread only.
#pragma once

#include "Foundation/Value.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace Desktop::ShareSheet {

inline constexpr const char* copyActivity = "com.apple.UIKit.activity.CopyToPasteboard";
inline constexpr const char* mailActivity = "com.apple.UIKit.activity.Mail";

void install(GtkWindow* appWindow);
void uninstall();

// The items as one text, one item a line.
std::string textOf(const std::vector<Foundation::Value>& items);
// The mailto: address that opens a new message with that text.
std::string mailtoFor(const std::vector<Foundation::Value>& items);

// The dialog open now, if any (tests press its buttons as a user would).
GtkWindow* openDialog();

} // namespace Desktop::ShareSheet

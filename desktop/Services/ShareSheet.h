// ShareSheet: the desktop's answer to UIActivityViewController. When a share
// sheet appears, a small dialog over the app window offers what a desktop
// can do with the items: copy them to the clipboard, or send them by e-mail
// (a mail whose body is the items, handed to the mail port,
// MessageUI::MailComposerPort, as the settings screen's mail is; offered only
// when the port can send mail). The sheet then finishes with that activity
// ("com.apple.UIKit.activity.CopyToPasteboard" at once,
// "com.apple.UIKit.activity.Mail" when the composer answers, completed if
// the mail was sent), or as cancelled when the dialog is closed (Cancel,
// Escape, the window's close). Items are
// texts (an address is its absolute string); other values are left out.
// Main thread only.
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

// The dialog open now, if any (tests press its buttons as a user would).
GtkWindow* openDialog();

} // namespace Desktop::ShareSheet

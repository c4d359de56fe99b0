// PageScriptDialog: a page's own alert, confirm, prompt and leave-page
// question (WebKitWebView's "script-dialog"), drawn by us instead of the
// engine's built-in dialog, which does not fit a phone-wide window: its title
// and buttons run past both edges of a narrow web view.
//
// The dialog is a popover over the middle of the web view, as wide as the view
// allows (never wider), its text wrapped (a very long one cut off), titled with
// the host of the page that asks. It keeps the keyboard while it is open:
// Enter answers OK, Escape (or a click outside it) cancels. The page gets
// what it would from any browser: confirm true only for OK, prompt the typed
// text for OK and null otherwise.
//
// A web view that is not on screen (hidden, being moved) cannot show one:
// the page then gets the cancel answer at once. Main thread only.
#pragma once

#include <webkit/webkit.h>

namespace Desktop {

class PageScriptDialog {
public:
    // Shows the dialog for the web view; true when the app handles it (always).
    static bool show(WebKitWebView*, WebKitScriptDialog*);
    // Answers the web view's open dialog, if any, as cancelled (its page is going).
    static void cancelFor(WebKitWebView*);
};

} // namespace Desktop

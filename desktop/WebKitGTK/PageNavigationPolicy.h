// PageNavigationPolicy: what a page may make the engine do beyond showing
// itself in its own web view.
//
//  - New windows. The app's web view is a single-view browser (no tabs, no
//    second window), so a link with target=_blank or a window.open() that
//    comes from the user's click loads in the same web view. A page that
//    opens windows by itself (a timer, on load) gets nothing, as pop-up
//    blockers do; so does one that asks for anything but an http or https
//    page (the app's own load would reach addresses the page may not).
//    A form the user sends to a new window is sent in this view instead,
//    fields and all, by a script in the app's world (addScripts), since a
//    new-window request carries only the address.
//  - Downloads. Nothing in the app saves the engine's downloads, and the
//    engine's own default writes them into the user's folders without a
//    word (replacing a file of the same name). An answer the web view cannot
//    show, or one the server marks as an attachment, is refused in any
//    frame; a download that starts all the same (a link's download
//    attribute) is cancelled before a byte is written. Each refusal is a
//    line in the system log. (The app's own DownloadManager works through
//    URLSession and is not concerned.)
//
// Main thread only.
#pragma once

#include <webkit/webkit.h>

namespace Desktop::PageNavigationPolicy {

// The web view's "create" and "decide-policy" answers; `data` is the handlers'
// user data (the page), for disconnecting them together.
void connect(WebKitWebView*, gpointer data);
// The script that keeps a form sent to a new window in this view, for the
// app's script world `appWorld` of the top document; again after the
// content manager's scripts are removed.
void addScripts(WebKitUserContentManager*, const char* appWorld);
// Cancels every download the session starts.
void refuseDownloads(WebKitNetworkSession*);

} // namespace Desktop::PageNavigationPolicy

// PictureInPictureServices: puts the desktop's picture-in-picture pieces in
// place for the running app window (DesktopHost calls install() once its
// window is open, and uninstall() when the app ends):
//  - PictureInPictureWindowHost as AVPictureInPictureController's host, whose
//    "back to the app" control brings the app window forward;
//  - PageVideoPresenter as the presenter of page video, lending web views
//    out of the app window (WebViewHosting);
//  - the image picker's file chooser (Services/ImagePickerFileChooser) and
//    the share sheet's dialog (Services/ShareSheet);
//  - the automation command "pip", which describes the floating windows open
//    now: [{"x","y","width","height" (points), "pixelWidth","pixelHeight",
//    "keptAbove", "framesShown", "firstPaintSeconds" (from the window's
//    creation to its first drawn frame), "hostsWebView"}].
// Main thread only.
#pragma once

#include <gtk/gtk.h>

namespace UIKit {
class AutomationChannel;
}

namespace Desktop::PictureInPictureServices {

void install(GtkWindow* appWindow, UIKit::AutomationChannel*);
void uninstall();

} // namespace Desktop::PictureInPictureServices

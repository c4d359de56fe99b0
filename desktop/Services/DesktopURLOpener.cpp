/*
 * Wraps GIO's default-handler lookup and launch; open checks for a handler, launches, and reports
 * on a later main run-loop turn.
 */
#include "Services/DesktopURLOpener.h"

#include "Foundation/RunLoop.h"

#include <gio/gio.h>

namespace Desktop {

bool DesktopURLOpener::hasHandlerFor(const std::string& scheme)
{
    // The returned GAppInfo is owned by the caller; it is used only to test that a handler exists,
    // then released.
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (!handler)
        return false;
    g_object_unref(handler);
    return true;
}

std::optional<std::string> DesktopURLOpener::launch(const std::string& uri)
{
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        return std::nullopt;
    // GIO may fail without setting an error; a message naming the address is made up instead.
    std::string message = error ? error->message : "no application opens " + uri;
    if (error)
        g_error_free(error);
    return message;
}

bool DesktopURLOpener::canOpen(const Foundation::URL& url) const
{
    // An address without a scheme cannot be opened.
    return url.scheme() && hasHandlerFor(*url.scheme());
}

void DesktopURLOpener::open(const Foundation::URL& url, std::function<void(bool success)> completion)
{
    // launch returns no message on success, so !launch is true when the handler started; it is not
    // tried when canOpen is false.
    bool opened = canOpen(url) && !launch(url.absoluteString());
    if (completion)
        Foundation::RunLoop::main().dispatch([completion, opened] { completion(opened); });
}

} // namespace Desktop

#include "WebKitGTK/PageNavigationPolicy.h"

#include "Foundation/Console.h"

#include <string>

namespace Desktop::PageNavigationPolicy {

namespace {

// Addresses go into the log as far as a line should hold.
std::string shortened(const char* uri)
{
    std::string text = uri ? uri : "";
    constexpr std::size_t longest = 200;
    if (text.size() > longest)
        text = text.substr(0, longest) + "…";
    return text;
}

bool isWebPage(const char* uri)
{
    if (!uri)
        return false;
    char* scheme = g_uri_parse_scheme(uri);
    bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
    g_free(scheme);
    return web;
}

GtkWidget* openInThisView(WebKitWebView* view, WebKitNavigationAction* action)
{
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!webkit_navigation_action_is_user_gesture(action)) {
        Foundation::systemLog("WebKitGTK: a page's new window without a user's click was refused: " + shortened(uri));
        return nullptr;
    }
    if (!isWebPage(uri)) {
        Foundation::systemLog("WebKitGTK: a page's new window for an address that is no web page was refused: " + shortened(uri));
        return nullptr;
    }
    webkit_web_view_load_uri(view, uri);
    return nullptr; // no second view: the page's window.open() gets null
}

// RFC 6266: any disposition but "inline" is to be saved, not shown.
bool isAttachment(WebKitURIResponse* response)
{
    SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
    if (!headers)
        return false;
    char* disposition = nullptr;
    if (!soup_message_headers_get_content_disposition(headers, &disposition, nullptr))
        return false;
    bool attachment = disposition && g_ascii_strcasecmp(disposition, "inline") != 0;
    g_free(disposition);
    return attachment;
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
    bool attachment = isAttachment(response);
    if (!attachment && webkit_response_policy_decision_is_mime_type_supported(responseDecision))
        return FALSE;
    Foundation::systemLog(std::string("WebKitGTK: a download was refused (") + (attachment ? "an attachment" : "a type the web view cannot show")
        + "): " + shortened(response ? webkit_uri_response_get_uri(response) : nullptr));
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

} // namespace

void connect(WebKitWebView* view, gpointer data)
{
    g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction* action, gpointer) -> GtkWidget* {
        return openInThisView(view, action);
    }), data);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decidePolicy), data);
}

void refuseDownloads(WebKitNetworkSession* session)
{
    g_signal_connect(session, "download-started", G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer) {
        WebKitURIRequest* request = webkit_download_get_request(download);
        Foundation::systemLog("WebKitGTK: a download was cancelled before it was written: "
            + shortened(request ? webkit_uri_request_get_uri(request) : nullptr));
        // Should the cancellation come too late for the engine, it still has
        // to ask where to write: nowhere.
        g_signal_connect(download, "decide-destination", G_CALLBACK(+[](WebKitDownload* download, const char*, gpointer) -> gboolean {
            webkit_download_cancel(download);
            return TRUE;
        }), nullptr);
        webkit_download_cancel(download);
    }), nullptr);
}

} // namespace Desktop::PageNavigationPolicy

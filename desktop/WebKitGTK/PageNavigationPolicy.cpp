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

// Runs in the app's world of the top document. A new window loads in the
// same view (openInThisView), but the engine's new-window request
// carries only an address: a form the user sends to a new window
// (target=_blank on the form, its button or the page's <base>) would arrive
// as a GET without its fields. Such a form is sent to this view instead, with
// its method and body, and its attribute is put back once it is sent. A form
// a page sends by itself is left alone (the new window is refused).
constexpr const char* s_sameViewFormScript = R"JS((function () {
    document.addEventListener('submit', function (event) {
        var form = event.target;
        if (!(form instanceof HTMLFormElement) || !(navigator.userActivation && navigator.userActivation.isActive))
            return;
        var submitter = event.submitter;
        var holder = submitter && submitter.hasAttribute('formtarget') ? submitter : form;
        var attribute = holder === form ? 'target' : 'formtarget';
        var target = holder.getAttribute(attribute);
        if (target === null) {
            var base = document.querySelector('base[target]');
            target = base ? base.getAttribute('target') : null;
        }
        if (target === null || target.trim().toLowerCase() !== '_blank')
            return;
        var had = holder.getAttribute(attribute);
        holder.setAttribute(attribute, '_self');
        setTimeout(function () {
            if (had === null)
                holder.removeAttribute(attribute);
            else
                holder.setAttribute(attribute, had);
        }, 0);
    }, true);
})();)JS";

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

void addScripts(WebKitUserContentManager* contentManager, const char* appWorld)
{
    WebKitUserScript* formScript = webkit_user_script_new_for_world(s_sameViewFormScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, appWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager, formScript);
    webkit_user_script_unref(formScript);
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

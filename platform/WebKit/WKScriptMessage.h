// WKScriptMessage: one message a page posted through
// window.webkit.messageHandlers.<name>.postMessage(body). The body is the
// posted JavaScript value as a Foundation::Value (numbers that hold an
// integer are integers; objects are dictionaries with text keys); it comes
// from the page and may have any shape. Immutable; main thread.
#pragma once

#include "Foundation/Value.h"

#include <memory>
#include <string>

namespace WebKit {

class WKWebView;

class WKScriptMessage {
public:
    static std::shared_ptr<WKScriptMessage> create(std::string name, Foundation::Value body, std::weak_ptr<WKWebView> webView = {})
    {
        return std::shared_ptr<WKScriptMessage>(new WKScriptMessage(std::move(name), std::move(body), std::move(webView)));
    }

    const std::string& name() const { return m_name; }
    const Foundation::Value& body() const { return m_body; }
    std::shared_ptr<WKWebView> webView() const { return m_webView.lock(); }

private:
    WKScriptMessage(std::string name, Foundation::Value body, std::weak_ptr<WKWebView> webView)
        : m_name(std::move(name)), m_body(std::move(body)), m_webView(std::move(webView)) { }

    std::string m_name;
    Foundation::Value m_body;
    std::weak_ptr<WKWebView> m_webView;
};

} // namespace WebKit

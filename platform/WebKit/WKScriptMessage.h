// WKScriptMessage: one message a page posted through
// window.webkit.messageHandlers.<name>.postMessage(body). The body is the
// posted JavaScript value as a Foundation::Value (numbers that hold an
// integer are integers; objects are dictionaries with text keys); it comes
// from the page and may have any shape. `world` is the world of the script
// that posted it (only scripts of a handler's world reach it). Immutable;
// main thread.
#pragma once

#include "Foundation/Value.h"
#include "WebKit/WKContentWorld.h"

#include <memory>
#include <string>

namespace WebKit {

class WKWebView;

class WKScriptMessage {
public:
    static std::shared_ptr<WKScriptMessage> create(std::string name, Foundation::Value body, std::weak_ptr<WKWebView> webView = {},
        WKContentWorld world = WKContentWorld::page())
    {
        return std::shared_ptr<WKScriptMessage>(new WKScriptMessage(std::move(name), std::move(body), std::move(webView), world));
    }

    const std::string& name() const { return m_name; }
    const Foundation::Value& body() const { return m_body; }
    std::shared_ptr<WKWebView> webView() const { return m_webView.lock(); }
    const WKContentWorld& world() const { return m_world; }

private:
    WKScriptMessage(std::string name, Foundation::Value body, std::weak_ptr<WKWebView> webView, WKContentWorld world)
        : m_name(std::move(name)), m_body(std::move(body)), m_webView(std::move(webView)), m_world(world) { }

    std::string m_name;
    Foundation::Value m_body;
    std::weak_ptr<WKWebView> m_webView;
    WKContentWorld m_world;
};

} // namespace WebKit

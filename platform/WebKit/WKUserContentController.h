// WKUserContentController: the user scripts and script-message handlers of
// the web views that share it (through their configuration).
//
// Changes reach every web view attached to the controller at once; a page
// already running keeps what it had, and new documents get the current set
// (user scripts apply from the next document on, as in WebKit).
//
// A handler lives in one script world (WKContentWorld): only scripts of
// that world can post to it, and the same name may be taken once in each.
//
// Handlers are held weakly: a handler is usually the screen that owns the web
// view, and a strong reference from the web view's controller back to it
// would keep both alive for ever. A message for a handler that no longer
// exists is dropped. Registering a second handler under a name that is taken
// in the same world is a programmer error and stops the program, as WebKit
// raises for it.
//
// Main thread only.
#pragma once

#include "WebKit/WKContentWorld.h"
#include "WebKit/WKScriptMessageHandler.h"
#include "WebKit/WKUserScript.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace WebKit {

class WKWebView;
class WKScriptMessage;

class WKUserContentController : public std::enable_shared_from_this<WKUserContentController> {
public:
    static std::shared_ptr<WKUserContentController> create()
    {
        return std::shared_ptr<WKUserContentController>(new WKUserContentController);
    }

    // add(_:name:), in the page world
    void addScriptMessageHandler(const std::shared_ptr<WKScriptMessageHandler>& handler, const std::string& name)
    {
        addScriptMessageHandler(handler, WKContentWorld::page(), name);
    }
    // add(_:contentWorld:name:)
    void addScriptMessageHandler(const std::shared_ptr<WKScriptMessageHandler>& handler, const WKContentWorld& world, const std::string& name);
    void removeScriptMessageHandler(const std::string& name, const WKContentWorld& world = WKContentWorld::page());
    void removeAllScriptMessageHandlers();
    bool hasScriptMessageHandler(const std::string& name, const WKContentWorld& world = WKContentWorld::page()) const
    {
        return m_handlers.contains({ world.engineWorld(), name });
    }

    void addUserScript(const std::shared_ptr<WKUserScript>&);
    void removeAllUserScripts();
    const std::vector<std::shared_ptr<WKUserScript>>& userScripts() const { return m_userScripts; }

private:
    friend class WKWebView;
    WKUserContentController() = default;

    void attach(const std::shared_ptr<WKWebView>&);
    void detach(const WKWebView*);
    void deliver(const std::shared_ptr<WKScriptMessage>&);
    template<typename F>
    void forEachWebView(F&&);

    std::map<std::pair<WebEngineWorld, std::string>, std::weak_ptr<WKScriptMessageHandler>> m_handlers;
    std::vector<std::shared_ptr<WKUserScript>> m_userScripts;
    std::vector<std::weak_ptr<WKWebView>> m_webViews;
};

} // namespace WebKit

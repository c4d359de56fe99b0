/*
 * Keeps the handler table and the user-script list, and copies each change onto the engine page of
 * every attached web view. attach replays the current set onto a newly made view, and detach drops
 * a view. deliver routes a page's message by world and name to its handler if that handler still
 * exists, and drops the message otherwise.
 */
#include "WebKit/WKUserContentController.h"

#include "Foundation/Check.h"
#include "Foundation/RunLoop.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKWebView.h"

#include <algorithm>

namespace WebKit {

template<typename F>
void WKUserContentController::forEachWebView(F&& function)
{
    // Expired views are pruned first, so the list does not keep entries for views that have ended.
    std::erase_if(m_webViews, [](const auto& view) { return view.expired(); });
    for (const auto& weakView : m_webViews) {
        if (auto view = weakView.lock())
            function(view->enginePage());
    }
}

void WKUserContentController::addScriptMessageHandler(const std::shared_ptr<WKScriptMessageHandler>& handler, const WKContentWorld& world,
    const std::string& name)
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "WKUserContentController used off the main thread");
    QS_CHECK(handler != nullptr, "WKUserContentController: a script message handler is required");
    // The key is the world and the name together, so "save" may be taken once in the page world
    // and once in the client world.
    QS_CHECK(!m_handlers.contains({ world.engineWorld(), name }),
        "Attempt to add script message handler with name '" + name + "' when one already exists.");
    m_handlers.emplace(std::pair { world.engineWorld(), name }, handler);
    forEachWebView([&](WebEnginePage& page) { page.addScriptMessageHandler(name, world.engineWorld()); });
}

void WKUserContentController::removeScriptMessageHandler(const std::string& name, const WKContentWorld& world)
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "WKUserContentController used off the main thread");
    // erase returns 0 when the pair was not registered; pages never got that name, so nothing is
    // sent to them.
    if (!m_handlers.erase({ world.engineWorld(), name }))
        return;
    forEachWebView([&](WebEnginePage& page) { page.removeScriptMessageHandler(name, world.engineWorld()); });
}

void WKUserContentController::removeAllScriptMessageHandlers()
{
    auto handlers = std::move(m_handlers);
    // A moved-from map is valid but unspecified, so clear makes the table surely empty before the
    // pages are told to drop each name.
    m_handlers.clear();
    for (const auto& entry : handlers) {
        const auto& [world, name] = entry.first;
        forEachWebView([&](WebEnginePage& page) { page.removeScriptMessageHandler(name, world); });
    }
}

void WKUserContentController::addUserScript(const std::shared_ptr<WKUserScript>& script)
{
    QS_CHECK(Foundation::RunLoop::isMainThread(), "WKUserContentController used off the main thread");
    QS_CHECK(script != nullptr, "WKUserContentController: a user script is required");
    m_userScripts.push_back(script);
    forEachWebView([&](WebEnginePage& page) { page.addUserScript(script->engineScript()); });
}

void WKUserContentController::removeAllUserScripts()
{
    m_userScripts.clear();
    forEachWebView([](WebEnginePage& page) { page.removeAllUserScripts(); });
}

void WKUserContentController::attach(const std::shared_ptr<WKWebView>& webView)
{
    m_webViews.push_back(webView);
    WebEnginePage& page = webView->enginePage();
    for (const auto& script : m_userScripts)
        page.addUserScript(script->engineScript());
    for (const auto& entry : m_handlers)
        page.addScriptMessageHandler(entry.first.second, entry.first.first);
}

void WKUserContentController::detach(const WKWebView* webView)
{
    // Called from the web view's destructor, when the weak pointer to that view has already
    // expired, so the !view test is what removes it; the pointer comparison matches a view that is
    // still alive.
    std::erase_if(m_webViews, [webView](const auto& weakView) {
        auto view = weakView.lock();
        return !view || view.get() == webView;
    });
}

void WKUserContentController::deliver(const std::shared_ptr<WKScriptMessage>& message)
{
    auto it = m_handlers.find({ message->world().engineWorld(), message->name() });
    if (it == m_handlers.end())
        return;
    auto handler = it->second.lock();
    if (!handler)
        return;
    handler->didReceiveScriptMessage(shared_from_this(), message);
}

} // namespace WebKit

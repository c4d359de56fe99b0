/*
 * The engine keeps raw pointers to the pages it made, and each page removes its own pointer when
 * destroyed, so lastPage and livePageCount see only live pages. Requests from the web view are
 * deferred to the main run loop through later(), while calls the test makes report to the client
 * at once. A page keeps its history as a list with a current index, a pending URL while a load is
 * provisional, and a queue of evaluations answered in order. Ending the content process or
 * destroying the page answers each pending completion with an error.
 */
#include "WebKit/ScriptedWebEngine.h"

#include "Foundation/Check.h"
#include "Foundation/RunLoop.h"

#include <algorithm>

namespace WebKit {

ScriptedEvaluation ScriptedEvaluation::exception(std::string message)
{
    return { std::nullopt, Foundation::Error::make(WKErrorDomain, WKErrorJavaScriptExceptionOccurred, std::move(message)) };
}

std::unique_ptr<WebEnginePage> ScriptedWebEngine::createPage(std::weak_ptr<WebEnginePageClient> client)
{
    // The page's constructor is private and reachable only through the friend engine, hence new
    // rather than make_unique.
    std::unique_ptr<ScriptedWebPage> page(new ScriptedWebPage(*this, std::move(client)));
    // The caller owns the page; this pointer is only a lookup entry that the page's destructor
    // erases.
    m_pages.push_back(page.get());
    return page;
}

ScriptedWebPage& ScriptedWebEngine::lastPage()
{
    QS_CHECK(!m_pages.empty(), "ScriptedWebEngine: no page has been made");
    return *m_pages.back();
}

std::size_t ScriptedWebEngine::livePageCount() const
{
    return m_pages.size();
}

std::optional<std::string> ScriptedWebEngine::titleFor(const std::string& url) const
{
    auto it = m_titles.find(url);
    if (it == m_titles.end())
        return std::nullopt;
    return it->second;
}

ScriptedWebPage::ScriptedWebPage(ScriptedWebEngine& engine, std::weak_ptr<WebEnginePageClient> client)
    : m_engine(engine)
    , m_client(std::move(client))
{
}

ScriptedWebPage::~ScriptedWebPage()
{
    *m_alive = false;
    std::erase(m_engine.m_pages, this);
    // Completions still owed are answered, as a closed web view answers them.
    auto pending = std::move(m_pendingEvaluations);
    for (auto& evaluation : pending) {
        if (evaluation.completion)
            evaluation.completion(std::nullopt, Foundation::Error::make(WKErrorDomain, WKErrorWebViewInvalidated, "The WKWebView was invalidated"));
    }
}

void ScriptedWebPage::later(std::function<void(ScriptedWebPage&)> work)
{
    // Work holds only a weak reference to m_alive, which expires when the page's members are
    // destroyed, so work queued for a destroyed page is dropped.
    std::weak_ptr<bool> alive = m_alive;
    Foundation::RunLoop::main().dispatch([this, alive, work = std::move(work)] {
        if (alive.expired())
            return;
        work(*this);
    });
}

std::optional<std::string> ScriptedWebPage::currentURL() const
{
    // During a provisional load the pending address wins over the committed history item.
    if (m_pendingURL)
        return m_pendingURL;
    if (m_history.empty())
        return std::nullopt;
    return m_history[m_historyIndex].url;
}

void ScriptedWebPage::load(const WebEngineLoadRequest& request)
{
    m_loadRequests.push_back(request);
    // Recorded per request, so a test can check the settings in force at each load.
    m_mediaSettingsAtLoads.push_back(m_mediaSettings);
    // A load restarts the content process, so evaluations work again after
    // terminateContentProcess.
    m_processRunning = true;
    std::string url = request.url;
    later([url](ScriptedWebPage& page) { page.startLoad(url); });
}

void ScriptedWebPage::loadHTML(const std::string&, const std::string& baseURL)
{
    // The HTML itself is ignored; only the base URL is loaded as the address.
    load({ baseURL });
}

void ScriptedWebPage::startLoad(const std::string& url)
{
    m_pendingURL = url;
    if (auto c = client()) {
        c->pageLoadDidChange(WebEngineLoadEvent::started);
        c->pageURLDidChange(url);
    }
    // In automatic mode one turn gives started, the URL change, committed, the engine's title for
    // the URL (or none) and finished.
    if (m_engine.loadCompletion() == ScriptedLoadCompletion::automatic) {
        commit(url);
        finish(m_engine.titleFor(url));
    }
}

void ScriptedWebPage::commit(const std::string& url)
{
    // Committing drops forward history: [A, B, C] at index 0 plus D becomes [A, D] at index 1.
    if (!m_history.empty())
        m_history.resize(m_historyIndex + 1);
    m_history.push_back({ url, std::nullopt });
    m_historyIndex = m_history.size() - 1;
    m_pendingURL.reset();
    if (auto c = client())
        c->pageLoadDidChange(WebEngineLoadEvent::committed);
}

void ScriptedWebPage::finish(std::optional<std::string> title)
{
    if (!m_history.empty())
        m_history[m_historyIndex].title = title;
    // The client hears of the title only when it changes, unlike setTitle.
    if (title != m_title) {
        m_title = title;
        if (auto c = client())
            c->pageTitleDidChange(title);
    }
    if (auto c = client())
        c->pageLoadDidChange(WebEngineLoadEvent::finished);
}

void ScriptedWebPage::commitLoad()
{
    QS_CHECK(m_pendingURL.has_value(), "ScriptedWebPage: no load to commit");
    commit(*m_pendingURL);
}

void ScriptedWebPage::finishLoad(std::optional<std::string> title)
{
    // A manual test may finish without committing first; the commit then happens here.
    if (m_pendingURL)
        commit(*m_pendingURL);
    finish(std::move(title));
}

void ScriptedWebPage::failLoad(const Foundation::Error& error)
{
    QS_CHECK(m_pendingURL.has_value(), "ScriptedWebPage: no load to fail");
    // Copied before the reset so the failure report still names the failed address.
    std::string url = *m_pendingURL;
    m_pendingURL.reset();
    auto c = client();
    // A failed provisional load leaves the address of the page that stays.
    if (c) {
        c->pageURLDidChange(currentURL());
        c->pageLoadDidFail(url, error);
    }
}

void ScriptedWebPage::stopLoading()
{
    ++m_stopCount;
    // With nothing pending a stop is only counted.
    if (!m_pendingURL)
        return;
    later([](ScriptedWebPage& page) {
        // Rechecked when the turn runs, since the test may have committed, finished or failed the
        // load meanwhile.
        if (page.m_pendingURL)
            page.failLoad(Foundation::Error::make("WebKitNetworkError", 302, "Load request cancelled"));
    });
}

void ScriptedWebPage::navigate(const std::string& url, std::optional<std::string> title)
{
    m_pendingURL = url;
    if (auto c = client()) {
        c->pageLoadDidChange(WebEngineLoadEvent::started);
        c->pageURLDidChange(url);
    }
    // Runs synchronously whatever the engine's load-completion mode.
    commit(url);
    finish(std::move(title));
}

void ScriptedWebPage::setTitle(std::optional<std::string> title)
{
    if (!m_history.empty())
        m_history[m_historyIndex].title = title;
    m_title = title;
    if (auto c = client())
        c->pageTitleDidChange(title);
}

void ScriptedWebPage::showHistoryItem()
{
    // goBack, goForward or reload already set the index, so this reports the item now current;
    // with no client, m_title is left unchanged.
    const auto& item = m_history[m_historyIndex];
    auto c = client();
    if (!c)
        return;
    c->pageLoadDidChange(WebEngineLoadEvent::started);
    c->pageURLDidChange(item.url);
    c->pageLoadDidChange(WebEngineLoadEvent::committed);
    if (item.title != m_title) {
        m_title = item.title;
        c->pageTitleDidChange(item.title);
    }
    c->pageLoadDidChange(WebEngineLoadEvent::finished);
}

void ScriptedWebPage::goBack()
{
    if (!canGoBack())
        return;
    // The index moves at once, so canGoBack and canGoForward show the new position before the
    // report arrives.
    --m_historyIndex;
    later([](ScriptedWebPage& page) { page.showHistoryItem(); });
}

void ScriptedWebPage::goForward()
{
    if (!canGoForward())
        return;
    ++m_historyIndex;
    later([](ScriptedWebPage& page) { page.showHistoryItem(); });
}

void ScriptedWebPage::reload()
{
    ++m_reloadCount;
    m_processRunning = true;
    // Without history a reload only counts and restarts the process.
    if (m_history.empty())
        return;
    later([](ScriptedWebPage& page) { page.showHistoryItem(); });
}

void ScriptedWebPage::evaluateJavaScript(const std::string& source, WebEngineWorld world, JavaScriptCompletion completion)
{
    m_evaluatedScripts.push_back(source);
    m_evaluationWorlds.push_back(world);
    m_pendingEvaluations.push_back({ source, std::move(completion) });
    // Each evaluation queues one turn that answers the queue's front, so three evaluations need
    // three turns and finish in order.
    later([](ScriptedWebPage& page) { page.runNextEvaluation(); });
}

void ScriptedWebPage::runNextEvaluation()
{
    if (m_pendingEvaluations.empty())
        return;
    PendingEvaluation evaluation = std::move(m_pendingEvaluations.front());
    // With no handler the outcome has neither result nor error.
    ScriptedEvaluation outcome;
    if (!m_processRunning) {
        outcome.error = Foundation::Error::make(WKErrorDomain, WKErrorWebContentProcessTerminated, "The web content process was terminated");
    } else if (m_evaluationHandler) {
        // The evaluation stays pending while its handler runs, as a script
        // does while the page executes it.
        outcome = m_evaluationHandler(evaluation.source);
    }
    // The handler may have emptied the queue (terminateContentProcess); the front's completion was
    // moved out first, so it is answered only here.
    if (!m_pendingEvaluations.empty())
        m_pendingEvaluations.pop_front();
    if (evaluation.completion)
        evaluation.completion(std::move(outcome.result), std::move(outcome.error));
}

std::set<std::string> ScriptedWebPage::messageHandlerNames() const
{
    std::set<std::string> names;
    // Names are taken from both worlds; a name registered in both appears once.
    for (const auto& handler : m_handlers)
        names.insert(handler.second);
    return names;
}

bool ScriptedWebPage::postScriptMessage(const std::string& name, const Foundation::Value& body, std::optional<WebEngineWorld> world)
{
    if (!world)
        world = m_handlers.contains({ WebEngineWorld::page, name }) ? WebEngineWorld::page : WebEngineWorld::client;
    // Nothing reaches the page after its content process ended.
    if (!m_processRunning || !m_handlers.contains({ *world, name }))
        return false;
    if (auto c = client())
        c->pageDidReceiveScriptMessage(name, *world, body);
    return true;
}

void ScriptedWebPage::requestPresentation(const WebEnginePresentationRequest& request)
{
    if (auto c = client())
        c->pageDidRequestPresentation(request);
}

void ScriptedWebPage::terminateContentProcess()
{
    m_processRunning = false;
    m_pendingURL.reset();
    auto pending = std::move(m_pendingEvaluations);
    // Leaves the moved-from queue in a known empty state before completions run.
    m_pendingEvaluations.clear();
    for (auto& evaluation : pending) {
        if (evaluation.completion)
            evaluation.completion(std::nullopt, Foundation::Error::make(WKErrorDomain, WKErrorWebContentProcessTerminated, "The web content process was terminated"));
    }
    if (auto c = client()) {
        // The address is reported as nullopt, since a terminated page shows no address.
        c->pageURLDidChange(std::nullopt);
        c->pageContentProcessDidTerminate();
    }
}

} // namespace WebKit

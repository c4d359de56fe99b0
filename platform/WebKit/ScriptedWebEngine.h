// ScriptedWebEngine: the web engine of unit tests and of the headless host.
//
// No page is ever fetched or run. A test decides everything a real engine
// would: what each evaluated script returns (an evaluation handler), which
// script messages the page posts, how the address and the title change, when
// a load commits, finishes or fails, when the page asks to present a video,
// and when the content process ends.
//
// Like a real engine, work that the web view asks for (load, evaluate, back,
// forward, reload) is reported later, from the main run loop, so a test
// advances the clock (advance(0)) to see it. Reports that the test itself
// triggers (postScriptMessage, navigate, requestPresentation, ...) reach the
// web view at once. Main thread only.
#pragma once

#include "WebKit/WebEngine.h"

#include <deque>
#include <map>
#include <set>

namespace WebKit {

class ScriptedWebPage;

struct ScriptedEvaluation {
    std::optional<Foundation::Value> result;
    std::optional<Foundation::Error> error;

    static ScriptedEvaluation value(Foundation::Value v) { return { std::move(v), std::nullopt }; }
    static ScriptedEvaluation undefinedValue() { return {}; }
    static ScriptedEvaluation exception(std::string message);
};

// How loads end in the scripted engine.
enum class ScriptedLoadCompletion {
    automatic, // started, committed and finished in one turn of the run loop
    manual,    // started only; the test commits, finishes or fails it
};

class ScriptedWebEngine : public WebEngine {
public:
    static std::shared_ptr<ScriptedWebEngine> create() { return std::shared_ptr<ScriptedWebEngine>(new ScriptedWebEngine); }

    std::unique_ptr<WebEnginePage> createPage(std::weak_ptr<WebEnginePageClient>) override;

    // The most recently made page that still exists (fatal when there is none).
    ScriptedWebPage& lastPage();
    std::size_t livePageCount() const;

    void setLoadCompletion(ScriptedLoadCompletion completion) { m_loadCompletion = completion; }
    ScriptedLoadCompletion loadCompletion() const { return m_loadCompletion; }
    // Titles the pages take when a load of the address finishes.
    void setTitle(const std::string& url, std::string title) { m_titles[url] = std::move(title); }
    std::optional<std::string> titleFor(const std::string& url) const;

private:
    ScriptedWebEngine() = default;
    friend class ScriptedWebPage;
    std::vector<ScriptedWebPage*> m_pages;
    ScriptedLoadCompletion m_loadCompletion { ScriptedLoadCompletion::automatic };
    std::map<std::string, std::string> m_titles;
};

class ScriptedWebPage final : public WebEnginePage {
public:
    using EvaluationHandler = std::function<ScriptedEvaluation(const std::string& source)>;

    ~ScriptedWebPage() override;

    // WebEnginePage
    void applyMediaSettings(const WebEngineMediaSettings& settings) override { m_mediaSettings = settings; }
    void load(const WebEngineLoadRequest&) override;
    void loadHTML(const std::string& html, const std::string& baseURL) override;
    void stopLoading() override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    bool canGoBack() const override { return m_historyIndex > 0; }
    bool canGoForward() const override { return m_historyIndex + 1 < m_history.size(); }
    bool isLoading() const override { return m_pendingURL.has_value(); }
    void evaluateJavaScript(const std::string& source, WebEngineWorld, JavaScriptCompletion) override;
    void addUserScript(const WebEngineUserScript& script) override { m_userScripts.push_back(script); }
    void removeAllUserScripts() override { m_userScripts.clear(); }
    void addScriptMessageHandler(const std::string& name, WebEngineWorld world) override { m_handlers.insert({ world, name }); }
    void removeScriptMessageHandler(const std::string& name, WebEngineWorld world) override { m_handlers.erase({ world, name }); }
    void setBackgroundColor(const UIKit::UIColor& color) override { m_backgroundColor = color; }

    // What the web view asked for.
    const std::vector<WebEngineLoadRequest>& loadRequests() const { return m_loadRequests; }
    const std::vector<std::string>& evaluatedScripts() const { return m_evaluatedScripts; }
    // The world of each evaluated script, in the same order.
    const std::vector<WebEngineWorld>& evaluationWorlds() const { return m_evaluationWorlds; }
    const std::vector<WebEngineUserScript>& userScripts() const { return m_userScripts; }
    // The names of the handlers of every world, and with their worlds.
    std::set<std::string> messageHandlerNames() const;
    const std::set<std::pair<WebEngineWorld, std::string>>& messageHandlers() const { return m_handlers; }
    const WebEngineMediaSettings& mediaSettings() const { return m_mediaSettings; }
    std::optional<UIKit::UIColor> backgroundColor() const { return m_backgroundColor; }
    // The media settings in force when each load was asked for.
    const std::vector<WebEngineMediaSettings>& mediaSettingsAtLoads() const { return m_mediaSettingsAtLoads; }
    int reloadCount() const { return m_reloadCount; }
    int stopCount() const { return m_stopCount; }
    std::optional<std::string> currentURL() const;

    // What the test makes the page do.
    void setEvaluationHandler(EvaluationHandler handler) { m_evaluationHandler = std::move(handler); }
    // A script of `world` posts a message through
    // window.webkit.messageHandlers[name]; returns false (and nothing
    // arrives) when that world has no handler of that name. Without a
    // world, the script is of the world the handler of that name is in (the
    // page world when both have one).
    bool postScriptMessage(const std::string& name, const Foundation::Value& body, std::optional<WebEngineWorld> world = std::nullopt);
    // The page moves to a new address by itself (a link, a redirect, a script).
    void navigate(const std::string& url, std::optional<std::string> title = std::nullopt);
    void setTitle(std::optional<std::string> title);
    // For ScriptedLoadCompletion::manual.
    void commitLoad();
    void finishLoad(std::optional<std::string> title = std::nullopt);
    void failLoad(const Foundation::Error&);
    // The page calls webkitSetPresentationMode on one of its videos.
    void requestPresentation(const WebEnginePresentationRequest&);
    // The content process ends: pending and later evaluations fail until the next load.
    void terminateContentProcess();
    bool contentProcessIsRunning() const { return m_processRunning; }

private:
    friend class ScriptedWebEngine;
    ScriptedWebPage(ScriptedWebEngine&, std::weak_ptr<WebEnginePageClient>);
    std::shared_ptr<WebEnginePageClient> client() const { return m_client.lock(); }
    void later(std::function<void(ScriptedWebPage&)>);
    void startLoad(const std::string& url);
    void commit(const std::string& url);
    void finish(std::optional<std::string> title);
    void showHistoryItem();
    void runNextEvaluation();

    struct HistoryItem {
        std::string url;
        std::optional<std::string> title;
    };
    struct PendingEvaluation {
        std::string source;
        JavaScriptCompletion completion;
    };

    ScriptedWebEngine& m_engine;
    std::weak_ptr<WebEnginePageClient> m_client;
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
    WebEngineMediaSettings m_mediaSettings;
    std::vector<WebEngineMediaSettings> m_mediaSettingsAtLoads;
    std::vector<WebEngineLoadRequest> m_loadRequests;
    std::vector<std::string> m_evaluatedScripts;
    std::vector<WebEngineWorld> m_evaluationWorlds;
    std::vector<WebEngineUserScript> m_userScripts;
    std::set<std::pair<WebEngineWorld, std::string>> m_handlers;
    std::optional<UIKit::UIColor> m_backgroundColor;
    EvaluationHandler m_evaluationHandler;
    std::deque<PendingEvaluation> m_pendingEvaluations;
    std::vector<HistoryItem> m_history;
    std::size_t m_historyIndex { 0 };
    std::optional<std::string> m_pendingURL;
    std::optional<std::string> m_title;
    int m_reloadCount { 0 };
    int m_stopCount { 0 };
    bool m_processRunning { true };
};

} // namespace WebKit

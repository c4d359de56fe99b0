#include "WebKit/WebEngine.h"

#include "WebKit/ScriptedWebEngine.h"

namespace WebKit {

namespace {

std::shared_ptr<WebEngine>& sharedStorage()
{
    static std::shared_ptr<WebEngine> engine;
    return engine;
}

} // namespace

WebEngine& WebEngine::shared()
{
    auto& engine = sharedStorage();
    if (!engine)
        engine = ScriptedWebEngine::create();
    return *engine;
}

void WebEngine::setShared(std::shared_ptr<WebEngine> engine)
{
    sharedStorage() = std::move(engine);
}

} // namespace WebKit

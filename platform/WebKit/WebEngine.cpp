/*
 * Holds the engine that new web views get in one function-local static; shared() makes a
 * ScriptedWebEngine on first use if no host has installed one.
 */
#include "WebKit/WebEngine.h"

#include "WebKit/ScriptedWebEngine.h"

namespace WebKit {

namespace {

std::shared_ptr<WebEngine>& sharedEngine()
{
    static std::shared_ptr<WebEngine> engine;
    return engine;
}

} // namespace

WebEngine& WebEngine::shared()
{
    auto& engine = sharedEngine();
    if (!engine)
        engine = ScriptedWebEngine::create();
    return *engine;
}

void WebEngine::setShared(std::shared_ptr<WebEngine> engine)
{
    // Passing null makes the next shared() call create a scripted engine again.
    sharedEngine() = std::move(engine);
}

} // namespace WebKit

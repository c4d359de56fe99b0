// WKUserScript: a script the web view runs in pages by itself, at document
// start or end, in the main frame only or in every frame, in the page's
// world or the app's (WKContentWorld). Immutable once made; main thread
// like the rest of WebKit.
#pragma once

#include "WebKit/WKContentWorld.h"
#include "WebKit/WebEngine.h"

#include <memory>
#include <string>

namespace WebKit {

enum class WKUserScriptForMainFrameOnly { No, Yes };

class WKUserScript {
public:
    // init(source:injectionTime:forMainFrameOnly:in:)
    static std::shared_ptr<WKUserScript> create(std::string source, WKUserScriptInjectionTime injectionTime,
        WKUserScriptForMainFrameOnly forMainFrameOnly, WKContentWorld contentWorld = WKContentWorld::page())
    {
        return std::shared_ptr<WKUserScript>(new WKUserScript(std::move(source), injectionTime, forMainFrameOnly, contentWorld));
    }

    const std::string& source() const { return m_source; }
    WKUserScriptInjectionTime injectionTime() const { return m_injectionTime; }
    bool isForMainFrameOnly() const { return m_forMainFrameOnly == WKUserScriptForMainFrameOnly::Yes; }
    const WKContentWorld& contentWorld() const { return m_contentWorld; }

    WebEngineUserScript engineScript() const
    {
        return { m_source, m_injectionTime, isForMainFrameOnly() ? WKUserScriptFrames::mainFrameOnly : WKUserScriptFrames::allFrames,
            m_contentWorld.engineWorld() };
    }

private:
    WKUserScript(std::string source, WKUserScriptInjectionTime time, WKUserScriptForMainFrameOnly mainFrameOnly, WKContentWorld world)
        : m_source(std::move(source)), m_injectionTime(time), m_forMainFrameOnly(mainFrameOnly), m_contentWorld(world) { }

    std::string m_source;
    WKUserScriptInjectionTime m_injectionTime;
    WKUserScriptForMainFrameOnly m_forMainFrameOnly;
    WKContentWorld m_contentWorld;
};

} // namespace WebKit

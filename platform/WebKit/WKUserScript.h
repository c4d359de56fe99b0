// WKUserScript: a script the web view runs in pages by itself, at document
// start or end, in the main frame only or in every frame. Immutable once
// made; main thread like the rest of WebKit.
#pragma once

#include "WebKit/WebEngine.h"

#include <memory>
#include <string>

namespace WebKit {

enum class WKUserScriptForMainFrameOnly { No, Yes };

class WKUserScript {
public:
    static std::shared_ptr<WKUserScript> create(std::string source, WKUserScriptInjectionTime injectionTime,
        WKUserScriptForMainFrameOnly forMainFrameOnly)
    {
        return std::shared_ptr<WKUserScript>(new WKUserScript(std::move(source), injectionTime, forMainFrameOnly));
    }

    const std::string& source() const { return m_source; }
    WKUserScriptInjectionTime injectionTime() const { return m_injectionTime; }
    bool isForMainFrameOnly() const { return m_forMainFrameOnly == WKUserScriptForMainFrameOnly::Yes; }

    WebEngineUserScript engineScript() const
    {
        return { m_source, m_injectionTime, isForMainFrameOnly() ? WKUserScriptFrames::mainFrameOnly : WKUserScriptFrames::allFrames };
    }

private:
    WKUserScript(std::string source, WKUserScriptInjectionTime time, WKUserScriptForMainFrameOnly mainFrameOnly)
        : m_source(std::move(source)), m_injectionTime(time), m_forMainFrameOnly(mainFrameOnly) { }

    std::string m_source;
    WKUserScriptInjectionTime m_injectionTime;
    WKUserScriptForMainFrameOnly m_forMainFrameOnly;
};

} // namespace WebKit

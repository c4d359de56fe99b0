/*
 * Holds the process-wide URL opener and implements the recording one, which keeps each address it
 * can open and reports the outcome later on the main run loop.
 */
#include "UIKit/OpenURLPort.h"

#include "Foundation/RunLoop.h"
#include "UIKit/MainThread.h"

namespace UIKit {

namespace {

std::shared_ptr<OpenURLPort>& installed()
{
    static std::shared_ptr<OpenURLPort> port;
    return port;
}

} // namespace

OpenURLPort::~OpenURLPort() = default;

OpenURLPort& OpenURLPort::current()
{
    requireMainThread("OpenURLPort.current");
    auto& port = installed();
    // With nothing installed, or after install(nullptr), a recording opener is created on first
    // use.
    if (!port)
        port = RecordingURLOpener::create();
    return *port;
}

void OpenURLPort::install(std::shared_ptr<OpenURLPort> port)
{
    requireMainThread("OpenURLPort.install");
    installed() = std::move(port);
}

bool RecordingURLOpener::canOpen(const Foundation::URL& url) const
{
    auto scheme = url.scheme();
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

void RecordingURLOpener::open(const Foundation::URL& url, std::function<void(bool success)> completion)
{
    bool opened = canOpen(url);
    if (opened)
        m_opened.push_back(url);
    if (completion)
        Foundation::RunLoop::main().dispatch([completion, opened] { completion(opened); });
}

} // namespace UIKit

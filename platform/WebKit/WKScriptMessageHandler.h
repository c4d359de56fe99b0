// WKScriptMessageHandler: what receives the messages a page posts to a named
// handler (userContentController:didReceiveScriptMessage:). Called on the
// main thread, once per message, in the order the page posted them.
#pragma once

#include <memory>

namespace WebKit {

class WKScriptMessage;
class WKUserContentController;

class WKScriptMessageHandler {
public:
    virtual ~WKScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(const std::shared_ptr<WKUserContentController>& userContentController,
        const std::shared_ptr<WKScriptMessage>& message) = 0;
};

} // namespace WebKit

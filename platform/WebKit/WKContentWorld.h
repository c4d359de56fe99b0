// WKContentWorld: the script world a user script, a message handler or an
// evaluation belongs to.
//
// The page world is the page's own: its scripts see and can replace
// whatever runs there. The client world is the app's: it shares the page's
// document (the same elements, the same events) but has its own globals and
// its own copies of the DOM's prototypes, so the page can neither read, nor
// replace, nor call what the app defines there, and it cannot post to a
// handler registered in it. Values only cross through the document.
#pragma once

#include "WebKit/WebEngine.h"

namespace WebKit {

class WKContentWorld {
public:
    static WKContentWorld page() { return WKContentWorld(WebEngineWorld::page); }
    static WKContentWorld defaultClient() { return WKContentWorld(WebEngineWorld::client); }

    WebEngineWorld engineWorld() const { return m_world; }
    bool operator==(const WKContentWorld&) const = default;

private:
    explicit WKContentWorld(WebEngineWorld world) : m_world(world) { }
    WebEngineWorld m_world;
};

} // namespace WebKit

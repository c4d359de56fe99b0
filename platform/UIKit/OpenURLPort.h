// OpenURLPort: where UIApplication.open sends an address that the app hands
// to the system (a store page, a web page outside the app).
//
// Two implementations: RecordingURLOpener (below; the headless host, tests)
// records each address and can open http, https and mailto; the desktop's
// (desktop/Services/DesktopURLOpener) asks GIO for the default handler of the
// address's scheme and launches it. Main thread only; open()'s completion runs
// on the main run loop, never inside open().
#pragma once

#include "Foundation/URL.h"

#include <functional>
#include <memory>
#include <vector>

namespace UIKit {

class OpenURLPort {
public:
    virtual ~OpenURLPort();
    virtual bool canOpen(const Foundation::URL&) const = 0;
    virtual void open(const Foundation::URL&, std::function<void(bool success)> completion) = 0;

    // The port in use: the one installed last, else a recording one.
    static OpenURLPort& current();
    static void install(std::shared_ptr<OpenURLPort>);
};

class RecordingURLOpener : public OpenURLPort {
public:
    static std::shared_ptr<RecordingURLOpener> create() { return std::shared_ptr<RecordingURLOpener>(new RecordingURLOpener); }
    bool canOpen(const Foundation::URL&) const override;
    void open(const Foundation::URL&, std::function<void(bool success)> completion) override;
    const std::vector<Foundation::URL>& openedURLs() const { return m_opened; }

private:
    RecordingURLOpener() = default;
    std::vector<Foundation::URL> m_opened;
};

} // namespace UIKit

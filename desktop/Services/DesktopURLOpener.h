// DesktopURLOpener: UIApplication.open on the desktop: an address opens in
// the desktop's default handler for its scheme (GIO), and can be opened when
// there is one. Installed by the desktop host. Main thread only.
#pragma once

#include "UIKit/OpenURLPort.h"

#include <functional>
#include <optional>
#include <memory>
#include <string>

namespace Desktop {

class DesktopURLOpener : public UIKit::OpenURLPort {
public:
    static std::shared_ptr<DesktopURLOpener> create() { return std::shared_ptr<DesktopURLOpener>(new DesktopURLOpener); }
    bool canOpen(const Foundation::URL&) const override;
    void open(const Foundation::URL&, std::function<void(bool success)> completion) override;

    // Whether the desktop has a default handler for the scheme.
    static bool hasHandlerFor(const std::string& scheme);
    // Starts the default handler for the address; an error message when it cannot.
    static std::optional<std::string> launch(const std::string& uri);

private:
    DesktopURLOpener() = default;
};

} // namespace Desktop

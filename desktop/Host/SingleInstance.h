// SingleInstance: one window per data folder, as desktop browsers keep one
// per profile. Two windows on one folder would share one favourites store
// with neither seeing the other's changes.
//
// The first copy of the window on a data folder owns a name on the session
// bus made from the app's id and a hash of the folder's path
// ("org.quillscope.Quillscope.h" + 16 hex digits), through a GApplication;
// a later copy on the same folder finds the name taken, asks the owner to
// bring its window forward (GApplication's activation) and ends. Copies on
// other folders (tests give each run its own QUILLSCOPE_HOME) never meet.
//
// Without a session bus (CI, containers, ssh without a desktop) GApplication
// registers as a non-unique application: nothing is claimed and every copy
// runs. The headless host does not take part: automation may run beside a
// window on purpose.
//
// Main thread only; the activation arrives through GLib's main context.
#pragma once

#include "WebKitGTK/GRefPtr.h"

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace Desktop {

class SingleInstance {
public:
    // The bus name of the app `appId` on `dataFolder` (its canonical path
    // is hashed); empty when `appId` cannot begin one.
    static std::string applicationId(const std::string& appId, const std::filesystem::path& dataFolder);

    // Claims the folder. In the first copy `bringForward` runs whenever a
    // later copy starts on the folder; a later copy has already asked the
    // first one when this returns (isPrimary() is false).
    static std::unique_ptr<SingleInstance> claim(const std::string& appId, const std::filesystem::path& dataFolder,
        std::function<void()> bringForward);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool isPrimary() const { return m_primary; }

private:
    SingleInstance() = default;

    GRefPtr<GApplication> m_application;
    std::function<void()> m_bringForward;
    gulong m_activateHandler { 0 };
    bool m_primary { true };
};

} // namespace Desktop
